// The Win32 implementation of the file calls behind TBinaryFile. Paths are
// UTF-8 (the window passes QString::toStdString()) and go to the system's wide
// calls as UTF-16, so no ANSI code page ever takes part.
#include "BinaryFile.h"
#include "BinaryFileOs.h"
#include "WindowsApi.h"
// Needs windows.h before it.
#include <winioctl.h>
// Not every SDK names it.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace folion {

namespace os {

static_assert(sizeof(Handle) == sizeof(HANDLE));

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Single transfers stay moderate; some network redirectors refuse huge ones.
constexpr std::size_t kMaxTransfer = std::size_t{16} << 20;

[[noreturn]] void ThrowError(DWORD err) { throw EInOutError::FromWindowsError(err); }

// Everything up to and including the last separator, or the drive of a
// drive-relative name; empty for a bare name in the current folder.
Path FolderPrefixOf(const Path& path) {
  const auto cut = path.find_last_of(L"\\/:");
  return cut == Path::npos ? Path() : path.substr(0, cut + 1);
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

}  // namespace

void ThrowLastError() { ThrowError(::GetLastError()); }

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

void CloseQuietly(Handle handle) noexcept {
  if (handle != kNoHandle) ::CloseHandle(handle);
}

void Close(Handle handle) {
  if (!::CloseHandle(handle)) ThrowLastError();
}

// Others may read, write, rename and delete the file meanwhile.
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

Handle OpenWrittenForReading(const Path& path) {
  // The writer shares reading; this handle shares everything, writing too.
  const Handle handle = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  return handle;
}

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

// Windows has no call that starts writing a range without waiting for it.
void StartWriteBack(Handle /*handle*/, std::uint64_t /*offset*/, std::uint64_t /*count*/) noexcept {
}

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

// The temporary's name starts with a dot, like the POSIX layer's.
Handle CreateBeside(const Path& target, const Target& /*replaced*/, Path& tempPath) {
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

}  // namespace os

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
      return EInOutError(code, "I/O error " + std::to_string(code));
    }
  }
}

}  // namespace folion
