#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BinaryFile.h"
#include "BinaryFileOs.h"
#include "PortableMode.h"
#include "RecoveryPlatform.h"
#include "WindowsApi.h"

namespace folion::platform {

namespace {

constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000LL;

using os::ThrowLastError;

std::wstring Wide(const std::string& path) { return os::Widen(path); }

std::int64_t UnixNanoseconds(const FILETIME& time) {
  // A FILETIME counts 100 ns ticks from 1601 in two 32-bit halves; moving the origin to 1970 first
  // makes one tick past that date come out as 100.
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kUnixEpochIn100ns) * 100;
}

// Opened without sharing write or delete access: while the handle lives no
// other program can write, take or remove the file.
class TWin32LockedFile final : public TLockedFile {
 public:
  explicit TWin32LockedFile(HANDLE handle) : handle_(handle) {}
  ~TWin32LockedFile() override { ::CloseHandle(handle_); }
  // A copy would close the same handle a second time, so the object cannot be copied.
  TWin32LockedFile(const TWin32LockedFile&) = delete;
  TWin32LockedFile& operator=(const TWin32LockedFile&) = delete;

  void Write(std::string_view data) override { os::WriteAll(handle_, data.data(), data.size()); }
  void Sync() override {
    if (!::FlushFileBuffers(handle_)) ThrowLastError();
  }
  void Truncate(std::uint64_t size) override {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_))
      ThrowLastError();
  }
  std::uint64_t Size() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) ThrowLastError();
    return static_cast<std::uint64_t>(size.QuadPart);
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::filesystem::path FsPath(std::string_view utf8) {
  // The char8_t string tells path that the bytes are UTF-8; a plain std::string would be read in
  // the process's ANSI code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string DefaultStateFolder() {
  if (const TPortableMode portable = PortableMode(); portable.Active) return portable.DataFolder;
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0') return {};
  return Utf8Of(std::filesystem::path(local) / L"Folion");
}

std::string ProgramFolder() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (n == 0) return {};
    if (n < program.size()) {
      program.resize(n);
      break;
    }
    program.resize(program.size() * 2);
  }
  return Utf8Of(std::filesystem::path(program).parent_path());
}

TFileStat StatFile(const std::string& path) {
  TFileStat result;
  // Asking for attributes alone and sharing everything lets this work on a file that
  // TWin32LockedFile holds. The backup flag is what allows a folder to be opened.
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return result;
    throw EInOutError::FromWindowsError(err);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  // Two queries are needed: the first gives identity and size but no change time, the second gives
  // the change time.
  const BOOL ok = ::GetFileInformationByHandle(handle, &info) &&
                  ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
  // Taken before CloseHandle, which may set an error of its own.
  const DWORD err = ::GetLastError();
  ::CloseHandle(handle);
  if (!ok) throw EInOutError::FromWindowsError(err);
  result.exists = true;
  result.device = info.dwVolumeSerialNumber;
  result.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  result.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  result.modifiedNs = UnixNanoseconds(info.ftLastWriteTime);
  result.changedNs = (basic.ChangeTime.QuadPart - kUnixEpochIn100ns) * 100;
  return result;
}

TLinkResult HardLink(const std::string& from, const std::string& to, std::string& error) {
  if (::CreateHardLinkW(Wide(to).c_str(), Wide(from).c_str(), nullptr)) return TLinkResult::Linked;
  const DWORD err = ::GetLastError();
  error = "Windows error " + std::to_string(err);
  // These refusals concern linking itself, so the caller may still succeed with a copy;
  // TVersionStore::Keep does just that. Other errors end as Failed.
  if (err == ERROR_NOT_SAME_DEVICE || err == ERROR_INVALID_FUNCTION || err == ERROR_NOT_SUPPORTED ||
      err == ERROR_TOO_MANY_LINKS)
    return TLinkResult::CrossDevice;
  return TLinkResult::Failed;
}

bool CopyFileAside(const std::string& from, const std::string& to) noexcept {
  // Shared for deleting too: another program may rename its save over the
  // document while the copy reads it.
  const HANDLE in = ::CreateFileW(Wide(from).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  // CREATE_NEW refuses an existing file, so the removal at the end can only concern a file made by
  // this call. That is also why a failure here deletes nothing.
  const HANDLE out = ::CreateFileW(Wide(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    ::CloseHandle(in);
    return false;
  }
  static constexpr DWORD kChunk = 1u << 20;
  std::string buffer(kChunk, '\0');
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in, buffer.data(), kChunk, &got, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    DWORD written = 0;
    if (!::WriteFile(out, buffer.data(), got, &written, nullptr) || written != got) {
      ok = false;
      break;
    }
  }
  ::CloseHandle(in);
  // Closing can still report a failure, which counts against the copy. It also has to come before
  // DeleteFileW, because the handle shares no delete access.
  if (!::CloseHandle(out)) ok = false;
  if (!ok) ::DeleteFileW(Wide(to).c_str());
  return ok;
}

bool RemoveAbandonedTemporary(const std::string& path, std::int64_t minAgeSeconds) {
  // The save writes its temporary without sharing delete access, so the
  // removal fails while the writer still has it open.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // Whole seconds, rounded towards zero: 10.9 seconds counts as 10. A write time in the future
  // gives zero or less, so with a positive minimum age the file stays.
  const std::int64_t age =
      (UnixNanoseconds(now) - UnixNanoseconds(data.ftLastWriteTime)) / 1'000'000'000;
  if (age < minAgeSeconds) return false;
  return ::DeleteFileW(Wide(path).c_str()) != 0;
}

std::unique_ptr<TLockedFile> CreateLocked(const std::string& path) {
  // Sharing read access alone lets others look at the file while it is held, but an attempt to
  // open it for writing or deletion is refused.
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  return std::make_unique<TWin32LockedFile>(handle);
}

std::unique_ptr<TLockedFile> TakeLocked(const std::string& path) {
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    // Another open handle that conflicts with the requested access shows up as one of these codes;
    // that is the null result, not an error.
    if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) return nullptr;
    throw EInOutError::FromWindowsError(err);
  }
  // Opening leaves the position at 0, where a Write would overwrite existing data; moving to the
  // end makes it append.
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(handle);
    throw EInOutError::FromWindowsError(err);
  }
  return std::make_unique<TWin32LockedFile>(handle);
}

std::uint32_t CurrentProcessId() noexcept {
  return static_cast<std::uint32_t>(::GetCurrentProcessId());
}

// The state folder lies in the user's profile, whose access rules already
// keep others out; what is done here is to follow no reparse point in it.

TEntry LookAt(const std::string& path) {
  TEntry entry;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return entry;
    throw EInOutError::FromWindowsError(err);
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    entry.kind = TEntryKind::Link;
  else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    entry.kind = TEntryKind::Folder;
  else
    entry.kind = TEntryKind::Regular;
  entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  entry.modifiedNs = UnixNanoseconds(data.ftLastWriteTime);
  if (entry.kind == TEntryKind::Regular) {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (::GetFileInformationByHandle(handle, &info)) entry.links = info.nNumberOfLinks;
      ::CloseHandle(handle);
    }
  }
  return entry;
}

TEntryKind KindOf(const std::string& path) {
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return TEntryKind::Missing;
    throw EInOutError::FromWindowsError(err);
  }
  // A console, a printer port or a pipe; files of some file systems (and
  // some under Wine) tell no type at all and are files all the same.
  const DWORD type = ::GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL ok = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return TEntryKind::Other;
  if (ok && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TEntryKind::Folder;
  return TEntryKind::Regular;
}

void MakePrivateFolder(const std::string& folder, bool top) {
  std::error_code error;
  std::filesystem::create_directories(FsPath(folder), error);
  const TEntry entry = LookAt(folder);
  if (entry.kind == TEntryKind::Missing) throw EInOutError::FromWindowsError(ERROR_PATH_NOT_FOUND);
  // A junction or a mount point the user made for the state folder itself.
  if (top && entry.kind == TEntryKind::Link && KindOf(folder) == TEntryKind::Folder) return;
  if (entry.kind != TEntryKind::Folder) throw EForeignEntry(folder);
}

void WritePrivateFile(const std::string& path, std::string_view bytes, bool sync) {
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  TWin32LockedFile file(handle);
  try {
    file.Write(bytes);
    if (sync) file.Sync();
  } catch (...) {
    ::DeleteFileW(Wide(path).c_str());
    throw;
  }
}

void ReplacePrivateFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                                std::to_string(::GetTickCount64()) + ".tmp";
  WritePrivateFile(temporary, bytes);
  if (!::MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = ::GetLastError();
    ::DeleteFileW(Wide(temporary).c_str());
    throw EInOutError::FromWindowsError(err);
  }
}

void AppendPrivateFile(const std::string& path, std::string_view text, bool sync) {
  const TEntry entry = LookAt(path);
  if (entry.kind != TEntryKind::Missing && entry.kind != TEntryKind::Regular)
    throw EForeignEntry(path);
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  TWin32LockedFile file(handle);
  file.Write(text);
  if (sync) file.Sync();
}

std::string ReadPrivateFile(const std::string& path, std::uint64_t maxBytes) {
  const TEntry entry = LookAt(path);
  if (entry.kind == TEntryKind::Missing) throw EInOutError(2);
  if (entry.kind != TEntryKind::Regular) throw EForeignEntry(path);
  const HANDLE handle = ::CreateFileW(
      Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  std::string bytes;
  std::string buffer(1u << 16, '\0');
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      const DWORD err = ::GetLastError();
      ::CloseHandle(handle);
      throw EInOutError::FromWindowsError(err);
    }
    if (got == 0) break;
    bytes.append(buffer.data(), got);
    if (bytes.size() > maxBytes) {
      ::CloseHandle(handle);
      throw EInOutError(100);
    }
  }
  ::CloseHandle(handle);
  return bytes;
}

bool RemovePrivateFile(const std::string& path) noexcept {
  return ::DeleteFileW(Wide(path).c_str()) != 0;
}

TCopyResult CopyPrivate(const std::string& from, const std::string& to, bool sync,
                        std::uint64_t maxBytes, std::string& error) noexcept {
  try {
    if (KindOf(from) != TEntryKind::Regular || StatFile(from).size > maxBytes) {
      error = "not a regular file within the size allowed";
      return TCopyResult::Failed;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return TCopyResult::Failed;
  }
  if (!CopyFileAside(from, to)) {
    error = "Windows error " + std::to_string(::GetLastError());
    return TCopyResult::Failed;
  }
  if (sync) {
    const HANDLE handle = ::CreateFileW(Wide(to).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool synced = handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (!synced) {
      error = "Windows error " + std::to_string(::GetLastError());
      ::DeleteFileW(Wide(to).c_str());
      return TCopyResult::Failed;
    }
  }
  return TCopyResult::Copied;
}

std::optional<std::uint64_t> FreeSpace(const std::string& folder) noexcept {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(Wide(folder).c_str(), &available, nullptr, nullptr))
    return std::nullopt;
  return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace folion::platform
