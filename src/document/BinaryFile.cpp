#include "BinaryFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>
// Not every SDK names it.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

#include <climits>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace folion {

namespace {

// The operating system's file calls, kept in one place so that another
// platform's implementation can stand beside this one. Every function either
// succeeds or throws EInOutError; none leaves a handle open on failure.
namespace os {

// Random names for temporary files beside a target.
class TempSuffixes {
 public:
  TempSuffixes() : random_(std::random_device{}()) {}

  std::string Next() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix) c = kDigits[random_() % 36];
    return suffix;
  }

 private:
  std::minstd_rand random_;
};

#if !defined(_WIN32)

using Path = std::string;
using Handle = int;
constexpr Handle kNoHandle = -1;

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT says "file missing" only when the folder it should be in exists.
[[noreturn]] void ThrowForPath(int err, const std::string& path) {
  if (err == ENOENT && !IsDirectory(DirectoryOf(path))) throw EInOutError(3);
  throw EInOutError::FromErrno(err);
}

void CloseQuietly(Handle handle) noexcept {
  if (handle != kNoHandle) ::close(handle);
}

void Close(Handle handle) {
  // Linux releases the descriptor even when close reports EINTR; never retry.
  if (::close(handle) != 0 && errno != EINTR) throw EInOutError::FromErrno(errno);
}

// Opens an existing file read-only. Reports the file's size when it is a
// regular file, so that reads can size their buffers from it.
Handle OpenForReading(const std::string& path, std::optional<std::uint64_t>& size) {
  Handle handle;
  do {
    // Not waiting in the opening: a pipe that nobody writes must not hold the
    // program; it reads as an empty file.
    handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowForPath(errno, path);
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    const int err = errno;
    CloseQuietly(handle);
    throw EInOutError::FromErrno(err);
  }
  if (S_ISDIR(st.st_mode)) {
    CloseQuietly(handle);
    throw EInOutError::FromErrno(EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int err = errno;
      CloseQuietly(handle);
      throw EInOutError::FromErrno(err);
    }
  }
  size.reset();
  if (S_ISREG(st.st_mode)) size = static_cast<std::uint64_t>(st.st_size);
  return handle;
}

// Reads up to count bytes; 0 only at the end of the file.
std::size_t ReadSome(Handle handle, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(handle, buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw EInOutError::FromErrno(errno);
  }
}

void WriteAll(Handle handle, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(handle, data, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EInOutError::FromErrno(errno);
    }
    // A write that accepts nothing without saying why: the medium is full.
    if (put == 0) throw EInOutError(101);
    data += put;
    count -= static_cast<std::size_t>(put);
  }
}

void Sync(Handle handle) {
  while (::fsync(handle) != 0) {
    if (errno != EINTR) throw EInOutError::FromErrno(errno);
  }
}

// Follows symbolic links to the file a save must replace; a link may point to
// a file that does not exist yet.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) throw EInOutError::FromErrno(errno);
    if (static_cast<std::size_t>(length) >= target.size()) {
      --hop;  // the link changed under us; read it again
      continue;
    }
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty() || next.front() != '/') {
      const auto slash = current.find_last_of('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = std::move(next);
  }
  throw EInOutError::FromErrno(ELOOP);
}

struct Target {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

// Tests that an existing target may be written, without changing it.
Target ExamineTarget(const std::string& path) {
  Target target;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return target;  // a new file; the folder is tested on creation
    ThrowForPath(errno, path);
  }
  if (S_ISDIR(st.st_mode)) throw EInOutError::FromErrno(EISDIR);
  // A device or a pipe cannot be replaced by a renamed file.
  if (!S_ISREG(st.st_mode)) throw EInOutError::FromErrno(EACCES);
  Handle probe;
  do {
    probe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (probe < 0 && errno == EINTR);
  if (probe < 0) ThrowForPath(errno, path);
  CloseQuietly(probe);
  target.exists = true;
  target.mode = st.st_mode & 07777;
  target.owner = st.st_uid;
  target.group = st.st_gid;
  return target;
}

// Creates a new, empty file beside target. The name is hidden and unique.
Handle CreateBeside(const std::string& target, std::string& tempPath) {
  const std::string folder = DirectoryOf(target);
  // Keep the temporary's name within the file system's name limit.
  const std::string base = BaseNameOf(target).substr(0, 200);
  TempSuffixes suffixes;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + "/." + base + "." + suffixes.Next() + ".tmp";
    const Handle handle =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle >= 0) {
      tempPath = std::move(candidate);
      return handle;
    }
    if (errno == EEXIST || errno == EINTR) continue;
    ThrowForPath(errno, candidate);
  }
  throw EInOutError::FromErrno(EEXIST);
}

void CopyPermissions(Handle handle, const Target& target) {
  if (!target.exists) return;
  struct stat created {};
  if (::fstat(handle, &created) != 0) throw EInOutError::FromErrno(errno);
  // Ownership is kept where we may keep it (a save by root); otherwise the
  // file becomes ours, as any newly written file would. Changing the owner
  // clears set-id bits, so the mode comes after.
  if (created.st_uid != target.owner || created.st_gid != target.group) {
    if (::fchown(handle, target.owner, target.group) != 0) {
      // not permitted: keep the new owner
    }
  }
  if ((created.st_mode & 07777) != target.mode && ::fchmod(handle, target.mode) != 0)
    throw EInOutError::FromErrno(errno);
}

void Replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowForPath(errno, to);
  // Make the rename itself durable; a folder that cannot be synced is no
  // reason to fail a save that has already happened.
  const Handle folder = ::open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    CloseQuietly(folder);
  }
}

void RemoveQuietly(const std::string& path) noexcept { ::unlink(path.c_str()); }

#else

// Paths are UTF-8 (the window passes QString::toStdString()) and go to the
// system's wide calls as UTF-16, so no ANSI code page ever takes part.
using Path = std::wstring;
using Handle = HANDLE;
const Handle kNoHandle = INVALID_HANDLE_VALUE;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Single transfers stay moderate; some network redirectors refuse huge ones.
constexpr std::size_t kMaxTransfer = std::size_t{16} << 20;

[[noreturn]] void ThrowError(DWORD err) { throw EInOutError::FromWindowsError(err); }
[[noreturn]] void ThrowLastError() { ThrowError(::GetLastError()); }

Path Widen(const std::string& text) {
  // Bytes that are not UTF-8, or a NUL that would cut the name short, cannot
  // name the file the caller meant.
  if (text.find('\0') != std::string::npos || text.size() > INT_MAX) throw EInOutError(3);
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) throw EInOutError(3);
  Path wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

// Everything up to and including the last separator, or the drive of a
// drive-relative name; empty for a bare name in the current folder.
Path FolderPrefixOf(const Path& path) {
  const auto cut = path.find_last_of(L"\\/:");
  return cut == Path::npos ? Path() : path.substr(0, cut + 1);
}

void CloseQuietly(Handle handle) noexcept {
  if (handle != kNoHandle) ::CloseHandle(handle);
}

void Close(Handle handle) {
  if (!::CloseHandle(handle)) ThrowLastError();
}

// Opens an existing file for reading; others may read, write, rename and
// delete it meanwhile. Reports the size of a disk file.
Handle OpenForReading(const std::string& path, std::optional<std::uint64_t>& size) {
  const Path wide = Widen(path);
  // A folder cannot be opened without backup semantics: access denied.
  const Handle handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  size.reset();
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER bytes{};
    if (!::GetFileSizeEx(handle, &bytes)) {
      const DWORD err = ::GetLastError();
      CloseQuietly(handle);
      ThrowError(err);
    }
    size = static_cast<std::uint64_t>(bytes.QuadPart);
  }
  return handle;
}

// Reads up to count bytes; 0 only at the end of the file.
std::size_t ReadSome(Handle handle, char* buffer, std::size_t count) {
  DWORD got = 0;
  if (!::ReadFile(handle, buffer, static_cast<DWORD>(std::min(count, kMaxTransfer)), &got,
                  nullptr)) {
    const DWORD err = ::GetLastError();
    // A pipe whose writer has gone has simply ended.
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
    ThrowError(err);
  }
  return got;
}

void WriteAll(Handle handle, const char* data, std::size_t count) {
  while (count > 0) {
    DWORD put = 0;
    if (!::WriteFile(handle, data, static_cast<DWORD>(std::min(count, kMaxTransfer)), &put,
                     nullptr))
      ThrowLastError();
    // A write that accepts nothing without saying why: the medium is full.
    if (put == 0) throw EInOutError(101);
    data += put;
    count -= put;
  }
}

void Sync(Handle handle) {
  if (!::FlushFileBuffers(handle)) ThrowLastError();
}

// The name the system itself uses for an open file, links resolved.
Path FinalPathOf(Handle handle) {
  // A volume without a drive letter still has its GUID name.
  for (const DWORD volume : {DWORD{VOLUME_NAME_DOS}, DWORD{VOLUME_NAME_GUID}}) {
    Path name(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::GetFinalPathNameByHandleW(
          handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED | volume);
      if (length == 0) break;
      if (length < name.size()) {
        name.resize(length);
        return name;
      }
      name.resize(length);  // too small: length counts the terminator too
    }
  }
  ThrowLastError();
}

// What a symbolic link says it points to, or nothing for another kind of
// reparse point. The link's target need not exist.
std::optional<Path> LinkTargetOf(const Path& link) {
  const Handle handle =
      ::CreateFileW(link.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  const BOOL read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &got, nullptr);
  const DWORD err = ::GetLastError();
  CloseQuietly(handle);
  if (!read) {
    if (err == ERROR_NOT_A_REPARSE_POINT) return std::nullopt;
    ThrowError(err);
  }
  // The symbolic link layout: tag, data length, reserved, then the offsets
  // and lengths (in bytes) of the substitute and print names, the flags and
  // the names themselves.
  constexpr std::size_t kNamesAt = 20;
  const auto field = [&](std::size_t at, auto value) {
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
  };
  if (got < kNamesAt || field(0, DWORD{}) != IO_REPARSE_TAG_SYMLINK) return std::nullopt;
  const std::size_t offset = field(8, USHORT{});
  const std::size_t length = field(10, USHORT{});
  const ULONG flags = field(16, ULONG{});
  if (kNamesAt + offset + length > got) ThrowError(ERROR_INVALID_REPARSE_DATA);
  Path target(length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(), data.data() + kNamesAt + offset, target.size() * sizeof(wchar_t));
  if (flags & SYMLINK_FLAG_RELATIVE) return FolderPrefixOf(link) + target;
  // An absolute target is in the native form \??\C:\... or \??\UNC\server\...
  // Plain Win32 spelling keeps ".." in later relative hops resolvable.
  if (target.rfind(L"\\??\\UNC\\", 0) == 0) return L"\\" + target.substr(7);
  if (target.rfind(L"\\??\\", 0) == 0) return target.substr(4);
  return target;
}

// Follows symbolic links to the file a save must replace; a link may point to
// a file that does not exist yet.
Path ResolveLinks(const std::string& path) {
  Path current = Widen(path);
  for (int hop = 0; hop < 40; ++hop) {
    const DWORD attributes = ::GetFileAttributesW(current.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return current;
    const Handle file = ::CreateFileW(current.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      try {
        Path final = FinalPathOf(file);
        CloseQuietly(file);
        return final;
      } catch (...) {
        CloseQuietly(file);
        throw;
      }
    }
    const DWORD err = ::GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) ThrowError(err);
    std::optional<Path> next = LinkTargetOf(current);
    if (!next) return current;
    current = std::move(*next);
  }
  ThrowError(ERROR_CANT_RESOLVE_FILENAME);
}

struct Target {
  bool exists = false;
  DWORD attributes = 0;
};

// Tests that an existing target may be written, without changing it.
Target ExamineTarget(const Path& path) {
  Target target;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return target;  // a new file; the folder is tested on creation
    ThrowError(err);
  }
  // The read-only attribute is tested by name: not every system refuses the
  // writer below for it (Wine running as root opens it).
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    ThrowError(ERROR_ACCESS_DENIED);
  // Missing permission, a write-protected medium or another program holding
  // the file without sharing it all show here.
  const Handle probe = ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) ThrowLastError();
  const DWORD type = ::GetFileType(probe);
  CloseQuietly(probe);
  // A device (NUL, COM1) cannot be replaced by a renamed file.
  if (type != FILE_TYPE_DISK) ThrowError(ERROR_ACCESS_DENIED);
  target.exists = true;
  target.attributes = attributes;
  return target;
}

// Creates a new, empty file beside target. The name is unique and starts with
// a dot, like the temporaries of the POSIX layer.
Handle CreateBeside(const Path& target, Path& tempPath) {
  const Path prefix = FolderPrefixOf(target);
  // Keep the temporary's name within the file system's name limit, without
  // splitting a surrogate pair.
  Path base = target.substr(prefix.size());
  if (base.size() > 200) base.resize(base[199] >= 0xD800 && base[199] <= 0xDBFF ? 199 : 200);
  TempSuffixes suffixes;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = suffixes.Next();
    Path candidate = prefix + L"." + base + L"." + Path(suffix.begin(), suffix.end()) + L".tmp";
    const Handle handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      tempPath = std::move(candidate);
      return handle;
    }
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
    ThrowError(err);
  }
  ThrowError(ERROR_FILE_EXISTS);
}

// The replaced file's hidden, system and not-indexed attributes carry over;
// archive is set, the content being new. ReplaceFileW below does the same
// where it can, but a plain rename does not.
void CopyPermissions(Handle handle, const Target& target) {
  constexpr DWORD kCarried =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (!target.exists || (target.attributes & kCarried) == 0) return;
  FILE_BASIC_INFO info{};  // times left at zero stay as they are
  info.FileAttributes = (target.attributes & kCarried) | FILE_ATTRIBUTE_ARCHIVE;
  if (!::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info)) ThrowLastError();
}

// Puts the written temporary in the target's place. ReplaceFileW keeps the
// replaced file's security, creation time and attributes; where it fails
// (some file systems, security that cannot be carried over) a plain rename
// still saves. NTFS journals both, so the folder needs no flush of its own.
void Replace(Path& from, const Path& to) {
  const bool existed = ::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (existed && ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                nullptr, nullptr))
    return;
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return;
  const DWORD err = ::GetLastError();
  // ReplaceFileW may fail after the old file is gone; the new one is then the
  // only copy on disk, and stays under its temporary name.
  if (existed && ::GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES) from.clear();
  ThrowError(err);
}

void RemoveQuietly(const Path& path) noexcept { ::DeleteFileW(path.c_str()); }

#endif

}  // namespace os

constexpr std::size_t kBufferSize = 256 * 1024;
// A string longer than what is known to be left in the file grows in steps of
// at least this much, so a damaged length cannot claim memory the file lacks.
constexpr std::size_t kMinStringStep = 64 * 1024;

std::string Format(const char* pattern, int value) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), pattern, value);
  return text.data();
}

std::optional<int> MappedCode(int err) noexcept {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case ENOSPC:
#if defined(EDQUOT)
    case EDQUOT:
#endif
      return 101;
    default:
      return std::nullopt;
  }
}

}  // namespace

EInOutError::EInOutError(int errorCode) : EInOutError(errorCode, MessageFor(errorCode)) {}

EInOutError::EInOutError(int errorCode, const std::string& message)
    : std::runtime_error(message), errorCode_(errorCode) {}

std::string EInOutError::MessageFor(int errorCode) {
  switch (errorCode) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    default:
      return Format("I/O error %d", errorCode);
  }
}

int EInOutError::CodeFromErrno(int err) noexcept { return MappedCode(err).value_or(err); }

EInOutError EInOutError::FromErrno(int err) {
  if (const auto code = MappedCode(err)) return EInOutError(*code);
  return EInOutError(err, Format("I/O error %d", err));
}

#if defined(_WIN32)
EInOutError EInOutError::FromWindowsError(unsigned long err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return EInOutError(2);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return EInOutError(3);
    case ERROR_TOO_MANY_OPEN_FILES:
      return EInOutError(4);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EInOutError(5);
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
      return EInOutError(101);
    default: {
      // Unmapped codes keep their own number, even 100 or 101.
      const int code = static_cast<int>(err);
      return EInOutError(code, Format("I/O error %d", code));
    }
  }
}
#endif

struct TBinaryFile::Impl {
  os::Handle handle = os::kNoHandle;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  // Reading: buffer[position, end) is read but not yet delivered.
  // Writing: buffer[0, end) is collected but not yet written.
  std::size_t position = 0;
  std::size_t end = 0;
  // Reading a regular file: bytes the system has not delivered yet, as far as
  // the size at opening tells.
  std::optional<std::uint64_t> unread;
  os::Path target;
  os::Path tempPath;

  std::size_t Buffered() const noexcept { return end - position; }

  std::uint64_t KnownLeft() const noexcept { return Buffered() + unread.value_or(0); }

  std::size_t FetchFromSystem(char* into, std::size_t count) {
    const std::size_t got = os::ReadSome(handle, into, count);
    if (unread) *unread -= std::min<std::uint64_t>(*unread, got);
    return got;
  }

  // Delivers up to count bytes; fewer only at the end of the file.
  std::size_t ReadUpTo(char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (Buffered() == 0) {
        const std::size_t wanted = count - done;
        // A long run goes straight into its destination, not through the buffer.
        if (wanted >= capacity) {
          const std::size_t got = FetchFromSystem(into + done, wanted);
          if (got == 0) break;
          done += got;
          continue;
        }
        position = 0;
        end = FetchFromSystem(buffer.get(), capacity);
        if (end == 0) break;
      }
      const std::size_t take = std::min(count - done, Buffered());
      std::memcpy(into + done, buffer.get() + position, take);
      position += take;
      done += take;
    }
    return done;
  }

  void ReadExactly(char* into, std::size_t count) {
    if (ReadUpTo(into, count) != count) throw EInOutError(100);
  }

  void Flush() {
    if (end == 0) return;
    const std::size_t count = end;
    end = 0;
    os::WriteAll(handle, buffer.get(), count);
  }

  void Write(const char* data, std::size_t count) {
    if (count >= capacity) {
      Flush();
      os::WriteAll(handle, data, count);
      return;
    }
    if (count > capacity - end) Flush();
    std::memcpy(buffer.get() + end, data, count);
    end += count;
  }

  void Allocate(std::size_t size) {
    capacity = size;
    buffer = std::make_unique_for_overwrite<char[]>(size);
  }

  void CloseHandle() {
    const os::Handle open = handle;
    handle = os::kNoHandle;
    os::Close(open);
  }
};

TBinaryFile::TBinaryFile(std::string fileName, TBinaryFileMode mode)
    : fileName_(std::move(fileName)), mode_(mode), impl_(std::make_unique<Impl>()) {
  if (mode_ == bmRead) {
    impl_->handle = os::OpenForReading(fileName_, impl_->unread);
    // A small file needs no more buffer than its size.
    const std::uint64_t known = impl_->unread.value_or(kBufferSize);
    impl_->Allocate(static_cast<std::size_t>(std::clamp<std::uint64_t>(known + 1, 4096, kBufferSize)));
    return;
  }
  impl_->target = os::ResolveLinks(fileName_);
  const os::Target target = os::ExamineTarget(impl_->target);
  impl_->handle = os::CreateBeside(impl_->target, impl_->tempPath);
  try {
    os::CopyPermissions(impl_->handle, target);
    impl_->Allocate(kBufferSize);
  } catch (...) {
    os::CloseQuietly(impl_->handle);
    os::RemoveQuietly(impl_->tempPath);
    throw;
  }
}

TBinaryFile::~TBinaryFile() {
  if (!impl_) return;
  os::CloseQuietly(impl_->handle);
  if (!impl_->tempPath.empty()) os::RemoveQuietly(impl_->tempPath);
}

std::uint8_t TBinaryFile::ReadByte() {
  if (impl_->Buffered() > 0) return static_cast<std::uint8_t>(impl_->buffer[impl_->position++]);
  char byte = 0;
  impl_->ReadExactly(&byte, 1);
  return static_cast<std::uint8_t>(byte);
}

std::int32_t TBinaryFile::ReadInteger() {
  std::array<unsigned char, 4> bytes{};
  if (impl_->Buffered() >= bytes.size()) {
    std::memcpy(bytes.data(), impl_->buffer.get() + impl_->position, bytes.size());
    impl_->position += bytes.size();
  } else {
    impl_->ReadExactly(reinterpret_cast<char*>(bytes.data()), bytes.size());
  }
  const std::uint32_t value = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                              (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
  return static_cast<std::int32_t>(value);
}

std::string TBinaryFile::ReadString(std::int32_t length) {
  if (length < 0) throw std::invalid_argument("ReadString: negative length");
  const auto wanted = static_cast<std::size_t>(length);
  if (wanted <= impl_->Buffered()) {
    std::string result(impl_->buffer.get() + impl_->position, wanted);
    impl_->position += wanted;
    return result;
  }
  std::string result;
  // Size the string from what the file is known to hold; grow beyond that only
  // as bytes actually arrive (the file may have grown since it was opened).
  std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, impl_->KnownLeft()));
  if (size == 0) size = std::min(wanted, kMinStringStep);
  std::size_t done = 0;
  for (;;) {
    result.resize(size);
    const std::size_t got = impl_->ReadUpTo(result.data() + done, size - done);
    done += got;
    if (done == wanted) return result;
    if (done < size) throw EInOutError(100);
    size = std::min(wanted, size + std::max(size, kMinStringStep));
  }
}

void TBinaryFile::WriteByte(std::uint8_t value) {
  const char byte = static_cast<char>(value);
  impl_->Write(&byte, 1);
}

void TBinaryFile::WriteInteger(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::array<char, 4> bytes{static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                                  static_cast<char>((bits >> 16) & 0xFF),
                                  static_cast<char>((bits >> 24) & 0xFF)};
  impl_->Write(bytes.data(), bytes.size());
}

void TBinaryFile::WriteString(std::string_view value) {
  if (!value.empty()) impl_->Write(value.data(), value.size());
}

void TBinaryFile::Commit() {
  if (impl_->handle == os::kNoHandle) return;
  if (mode_ == bmRead) {
    impl_->CloseHandle();
    return;
  }
  impl_->Flush();
  os::Sync(impl_->handle);
  impl_->CloseHandle();
  os::Replace(impl_->tempPath, impl_->target);
  impl_->tempPath.clear();
}

}  // namespace folion
