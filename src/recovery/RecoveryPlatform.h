#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// The operating system's side of recovery and kept versions: one
// implementation per platform (RecoveryPlatformPosix.cpp,
// RecoveryPlatformWin32.cpp), chosen by the build. Paths are UTF-8.
namespace folion::platform {

// A UTF-8 path as the file system's own, and back.
std::filesystem::path FsPath(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The folder of the running program's file; empty when the system does not say.
std::string ProgramFolder();

// In portable mode (PortableMode.h) the data folder beside the program; else
// "$XDG_STATE_HOME/folion" (default "~/.local/state/folion"), on Windows
// "%LOCALAPPDATA%\Folion"; empty when the environment names no home.
std::string DefaultStateFolder();

// What stat tells of a file; exists false when there is none.
struct TFileStat {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  // Modification time, nanoseconds since 1970 (UTC).
  std::int64_t modifiedNs = 0;
  // Status change time: moves with every write, even one that sets the
  // modification time back.
  std::int64_t changedNs = 0;

  bool operator==(const TFileStat&) const = default;
};
// Follows links. Throws EInOutError for anything but a missing file.
TFileStat StatFile(const std::string& path);

enum class TLinkResult : std::uint8_t { Linked, CrossDevice, Failed };
// A second name for an existing file; to must not exist.
TLinkResult HardLink(const std::string& from, const std::string& to, std::string& error);

// A copy of from at to (which must not exist), made without keeping other
// programs from deleting from or renaming another file over it meanwhile.
// False when it could not be made; a part made is removed.
bool CopyFileAside(const std::string& from, const std::string& to) noexcept;

// Removes a save's temporary file when the program that created it is gone
// and it was last written at least minAgeSeconds ago; never while its writer
// still holds it. Returns whether it was removed.
bool RemoveAbandonedTemporary(const std::string& path, std::int64_t minAgeSeconds);

// A file held open and locked for writing by this process alone, as long as
// the object lives; other processes that try to take it are refused.
class TLockedFile {
 public:
  virtual ~TLockedFile() = default;
  virtual void Write(std::string_view data) = 0;
  // Data (and the size) on the disk.
  virtual void Sync() = 0;
  virtual void Truncate(std::uint64_t size) = 0;
  virtual std::uint64_t Size() = 0;
};
// Creates path, which must not exist. Throws EInOutError.
std::unique_ptr<TLockedFile> CreateLocked(const std::string& path);
// Opens an existing file at its end; null when another process holds it.
// Throws EInOutError for other failures.
std::unique_ptr<TLockedFile> TakeLocked(const std::string& path);

std::uint32_t CurrentProcessId() noexcept;

}  // namespace folion::platform
