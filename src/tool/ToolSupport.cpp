// File access shared by the commands of folion-tool: reading, loading, saving.
#include "ToolSupport.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "NativeFormat.h"
#include "RecoveryPlatform.h"

namespace folion::tool {

namespace {

std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace

// The whole of a file, or of standard input for "-".
std::string ReadAll(const std::string& fileName) {
  const bool standardInput = fileName == "-";
  if (!standardInput) {
    // A device never ends and a FIFO nobody writes never begins; both are
    // refused with the words the document commands use for them.
    const platform::TEntryKind kind = platform::KindOf(fileName);
    if (kind == platform::TEntryKind::Folder) throw EInOutError::FromErrno(EISDIR);
    if (kind == platform::TEntryKind::Other) throw DamagedFileError(fileName);
  }
  std::FILE* stream = standardInput ? stdin : OpenFile(fileName, "rb");
  if (stream == nullptr) {
    const int err = errno;
    // As for documents: a missing folder is not a missing file.
    if (err == ENOENT && !IsFolder(FolderOf(fileName))) throw EInOutError(3);
    throw EInOutError::FromErrno(err);
  }
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content.append(buffer, got);
  const int err = errno;
  const bool failed = std::ferror(stream) != 0;
  if (!standardInput) std::fclose(stream);
  if (failed) throw EInOutError::FromErrno(err);
  return content;
}

TVersionStore Versions() {
  const std::string state = platform::DefaultStateFolder();
  if (state.empty()) throw EInOutError(3);
  return TVersionStore(state + "/versions");
}

void Save(TAppDocument& document, const std::string& fileName) {
  document.SetFileName(fileName);
  // The file a save replaces is kept, as the window keeps it.
  if (!platform::DefaultStateFolder().empty()) Versions().Keep(fileName, NowNs());
  document.Save();
}

void Load(TAppDocument& document, const std::string& fileName) {
  document.SetFileName(fileName);
  document.Load();
}

}  // namespace folion::tool
