#include "MergeBase.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Checksum.h"
#include "Document.h"
#include "RecoveryPlatform.h"
#include "VersionStore.h"

namespace folion {

namespace fs = std::filesystem;
using platform::FsPath;
using platform::Utf8Of;

namespace {

// The same file with the same bytes: a new name changes only its status time.
bool SameFile(const platform::TFileStat& a, const platform::TFileStat& b) {
  return a.exists && b.exists && a.device == b.device && a.file == b.file && a.size == b.size &&
         a.modifiedNs == b.modifiedNs;
}

}  // namespace

TMergeBaseStore::TMergeBaseStore(std::string folder) : folder_(std::move(folder)) {}

std::string TMergeBaseStore::PathFor(const std::string& documentPath) const {
  // The document's extension too: it says which format the base is read in.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(TContentHash::Of(FullPathOf(documentPath))));
  return Utf8Of(FsPath(folder_) / FsPath(name + std::string(ExtractFileExt(documentPath))));
}

// The folder, made private; false when something else (a link, a file)
// stands at its name.
bool TMergeBaseStore::MakeFolder() const {
  try {
    platform::MakePrivateFolder(folder_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TMergeBaseStore::Keep(const std::string& documentPath,
                           const TFileIdentity& identity) noexcept {
  try {
    Forget(documentPath);
    if (!identity.stat.exists || !MakeFolder()) return;
    const std::string target = PathFor(documentPath);
    const std::string part = target + ".part";
    std::error_code error;
    fs::remove(FsPath(part), error);
    const std::string source = FullPathOf(documentPath);
    bool linked = false;
    if (platform::LookAt(source).links == 1 && platform::StatFile(source) == identity.stat) {
      std::string why;
      linked = platform::HardLink(source, part, why) == platform::TLinkResult::Linked;
    }
    if (!linked) {
      // The folder keeps others out from the first byte; the copy is the
      // user's alone once it is complete.
      if (!platform::CopyFileAside(source, part)) return;
      fs::permissions(FsPath(part), fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace, error);
    }
    // A link is of the file whose status identity describes (the same
    // assumption the save's check makes); a copy may have caught the file
    // just after another program replaced it, so its bytes are checked.
    if (linked ? !SameFile(platform::StatFile(part), identity.stat)
               : HashOfFile(part) != identity.hash) {
      fs::remove(FsPath(part), error);
      return;
    }
    fs::rename(FsPath(part), FsPath(target), error);
    if (error) fs::remove(FsPath(part), error);
  } catch (...) {
    // Without a base the next merge is a two-way one: nothing is lost.
  }
}

std::optional<std::string> TMergeBaseStore::Find(const std::string& documentPath,
                                                 std::uint64_t hash) const {
  const std::string path = PathFor(documentPath);
  std::error_code error;
  if (fs::symlink_status(FsPath(folder_), error).type() != fs::file_type::directory ||
      fs::symlink_status(FsPath(path), error).type() != fs::file_type::regular)
    return std::nullopt;
  try {
    if (HashOfFile(path) != hash) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return path;
}

void TMergeBaseStore::Forget(const std::string& documentPath) noexcept {
  try {
    std::error_code error;
    fs::remove(FsPath(PathFor(documentPath)), error);
  } catch (...) {
  }
}

}  // namespace folion
