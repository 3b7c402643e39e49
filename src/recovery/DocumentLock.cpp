#include "DocumentLock.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "BinaryFile.h"
#include "Checksum.h"
#include "VersionStore.h"

namespace folion {

namespace fs = std::filesystem;

namespace {

std::string LockName(const std::string& fullPath) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%016llx.lock",
                static_cast<unsigned long long>(TContentHash::Of(fullPath)));
  return text.data();
}

}  // namespace

// Swapped, the lock would go to a folder named after the document: the tests
// of the lock look into the locks folder.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::unique_ptr<TDocumentLock> TDocumentLock::Take(const std::string& locksFolder,
                                                   const std::string& documentPath) {
  const std::string fullPath = FullPathOf(documentPath);
  const fs::path folder = platform::FsPath(locksFolder);
  // Private like the rest of the state folder: the names say what is open.
  if (folder.has_parent_path())
    platform::MakePrivateFolder(platform::Utf8Of(folder.parent_path()), true);
  platform::MakePrivateFolder(locksFolder);
  const std::string path = platform::Utf8Of(folder / LockName(fullPath));
  // The files stay when released: removing one could part the lock of a
  // window that opened it meanwhile from the name the next one opens.
  std::unique_ptr<platform::TLockedFile> file;
  for (int attempt = 0; attempt < 2 && !file; ++attempt) {
    if (platform::StatFile(path).exists) {
      file = platform::TakeLocked(path);
      if (!file) return nullptr;
    } else {
      try {
        file = platform::CreateLocked(path);
      } catch (const EInOutError&) {
        // Another window created it first: its lock decides.
        if (attempt > 0 || !platform::StatFile(path).exists) throw;
      }
    }
  }
  // What it names, for a person who looks into the folder.
  file->Truncate(0);
  file->Write(std::to_string(platform::CurrentProcessId()) + "\t" + fullPath + "\n");
  return std::unique_ptr<TDocumentLock>(new TDocumentLock(fullPath, std::move(file)));
}

}  // namespace folion
