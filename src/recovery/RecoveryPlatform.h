#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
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

// A private copy of from at to (which must not exist), made without keeping
// other programs from deleting from or renaming another file over it
// meanwhile. False when it could not be made; a part made is removed.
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

// The state folder is this user's alone: its folders 0700, its files 0600
// from the first byte, and no symbolic link in it is ever followed (on
// Windows the profile's own access rules keep it private). Whatever is found
// there that is not what the program made is reported and left alone.

enum class TEntryKind : std::uint8_t { Missing, Regular, Folder, Link, Other };
// What a name is, links not followed. Throws EInOutError for anything but a
// missing name.
struct TEntry {
  TEntryKind kind = TEntryKind::Missing;
  std::uint64_t size = 0;
  // Names of the same file (hard links); 1 when the system cannot tell.
  std::uint64_t links = 1;
  // Permission bits (POSIX; 0 on Windows).
  std::uint32_t mode = 0;
  std::int64_t modifiedNs = 0;
};
TEntry LookAt(const std::string& path);
// The kind of what a path leads to, links followed: a document or an input
// must be a regular file.
TEntryKind KindOf(const std::string& path);

// A link, a device or anything else found where the program keeps its own
// file or folder: reported, never followed or changed.
class EForeignEntry : public std::runtime_error {
 public:
  explicit EForeignEntry(const std::string& path)
      : std::runtime_error(path + ": not a file or folder of the program's own (a link?)") {}
};

// Creates folder, and each missing folder above it, readable by this user
// alone (0700); found more open, the folder itself is narrowed to 0700.
// Throws EForeignEntry when folder is a link (unless top: the state folder
// itself may be one the user made, to another disk, say) or no folder,
// EInOutError when it cannot be made.
void MakePrivateFolder(const std::string& folder, bool top = false);

// Creates path, which must not exist (a link there counts as existing),
// 0600 from the first byte, with bytes in it, on the disk before it returns
// when sync. Throws EInOutError; a part written is removed.
void WritePrivateFile(const std::string& path, std::string_view bytes, bool sync = true);
// Puts bytes at path at once or not at all: a private temporary beside it,
// synced, renamed over it (a link at path is replaced, never followed).
void ReplacePrivateFile(const std::string& path, std::string_view bytes);
// Appends text to path, created 0600 when missing, on the disk before it
// returns when sync. Throws EForeignEntry for a link or anything but a
// regular file there, EInOutError otherwise.
void AppendPrivateFile(const std::string& path, std::string_view text, bool sync = false);
// The bytes of the regular file at path (never a link, a device or a FIFO),
// at most maxBytes of them: a longer file throws EInOutError 100 (read
// beyond end), a missing one EInOutError 2.
std::string ReadPrivateFile(const std::string& path, std::uint64_t maxBytes);
// Removes the regular file or link at path (a link itself, never what it
// leads to); false when there was none or it could not be removed.
bool RemovePrivateFile(const std::string& path) noexcept;

enum class TCopyResult : std::uint8_t {
  // The file system shares the bytes with from (a reflink): nothing copied.
  Shared,
  Copied,
  Failed,
};
// A private copy (0600) of the regular file from at to, which must not
// exist, sharing its bytes where the file system allows, at most maxBytes
// long (a longer file is not copied); synced when sync. On failure nothing
// is left at to and error says why.
TCopyResult CopyPrivate(const std::string& from, const std::string& to, bool sync,
                        std::uint64_t maxBytes, std::string& error) noexcept;

// Bytes free for this user on the file system of folder; nullopt when the
// system cannot tell.
std::optional<std::uint64_t> FreeSpace(const std::string& folder) noexcept;

}  // namespace folion::platform
