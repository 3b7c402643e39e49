#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "BinaryFile.h"
#include "BinaryFileOs.h"
#include "PortableMode.h"
#include "RecoveryPlatform.h"

namespace folion::platform {

namespace {

class TPosixLockedFile final : public TLockedFile {
 public:
  explicit TPosixLockedFile(int fd) : fd_(fd) {}
  ~TPosixLockedFile() override { ::close(fd_); }
  TPosixLockedFile(const TPosixLockedFile&) = delete;
  TPosixLockedFile& operator=(const TPosixLockedFile&) = delete;

  void Write(std::string_view data) override { os::WriteAll(fd_, data.data(), data.size()); }
  void Sync() override {
    while (::fdatasync(fd_) != 0) {
      if (errno != EINTR) throw EInOutError::FromErrno(errno);
    }
  }
  void Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw EInOutError::FromErrno(errno);
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) throw EInOutError::FromErrno(errno);
  }
  std::uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw EInOutError::FromErrno(errno);
    return static_cast<std::uint64_t>(st.st_size);
  }

 private:
  int fd_;
};

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// flock locks belong to the open file, so they die with the process that
// holds them, whatever way it ends.
bool LockNow(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

bool IsRegular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens a file of the program's own: never through a link, never a FIFO or
// a device (either is a foreign entry).
int OpenOwnFile(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = OpenRetrying(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) {
    if (errno == ELOOP) throw EForeignEntry(path);
    throw EInOutError::FromErrno(errno);
  }
  if (!IsRegular(fd)) {
    ::close(fd);
    throw EForeignEntry(path);
  }
  return fd;
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

TEntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return TEntryKind::Regular;
  if (S_ISDIR(mode)) return TEntryKind::Folder;
  if (S_ISLNK(mode)) return TEntryKind::Link;
  return TEntryKind::Other;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folders above a private one are made as mkdir -p would, only private
// too; those that exist are not this program's to change.
void MakeMissingFolders(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
  if (errno != ENOENT) throw EInOutError::FromErrno(errno);
  const auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeMissingFolders(folder.substr(0, slash));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw EInOutError::FromErrno(errno);
}

void WriteAllTo(int fd, std::string_view data) { os::WriteAll(fd, data.data(), data.size()); }

void SyncFd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) throw EInOutError::FromErrno(errno);
  }
}

void SyncFolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The descriptors of a copy, by name: the wrong way round it would write
// over its source.
struct TCopyEnds {
  int In;
  int Out;
};

// Copies In to Out from where both stand, in the kernel where it can.
// False when In holds more than maxBytes.
bool CopyBytes(TCopyEnds ends, std::uint64_t maxBytes) {
  const auto [in, out] = ends;
  std::uint64_t copied = 0;
  bool kernel = true;
  std::vector<char> buffer;
  for (;;) {
    const std::size_t chunk = std::size_t{1} << 20;
    ssize_t got;
    if (kernel) {
      got = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
      if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                      errno == EBADF)) {
        kernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(chunk);
      got = ::read(in, buffer.data(), chunk);
      if (got > 0) WriteAllTo(out, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EInOutError::FromErrno(errno);
    }
    if (got == 0) return true;
    copied += static_cast<std::uint64_t>(got);
    if (copied > maxBytes) return false;
  }
}

}  // namespace

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }

std::string DefaultStateFolder() {
  if (const TPortableMode portable = PortableMode(); portable.Active) return portable.DataFolder;
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as for the other XDG folders.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/folion";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.local/state/folion";
}

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return {};
  return program.parent_path().string();
}

TFileStat StatFile(const std::string& path) {
  struct stat st {};
  TFileStat result;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return result;
    throw EInOutError::FromErrno(errno);
  }
  result.exists = true;
  result.device = static_cast<std::uint64_t>(st.st_dev);
  result.file = static_cast<std::uint64_t>(st.st_ino);
  result.size = static_cast<std::uint64_t>(st.st_size);
  result.modifiedNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  result.changedNs =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return result;
}

TLinkResult HardLink(const std::string& from, const std::string& to, std::string& error) {
  // A document reached through a symbolic link is kept as the file it leads to.
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return TLinkResult::Linked;
  const int err = errno;
  error = std::strerror(err);
  // Some file systems (FAT, some network shares) have no hard links at all.
  if (err == EXDEV || err == EPERM || err == EOPNOTSUPP || err == EMLINK)
    return TLinkResult::CrossDevice;
  return TLinkResult::Failed;
}

bool CopyFileAside(const std::string& from, const std::string& to) noexcept {
  std::string ignored;
  return CopyPrivate(from, to, false, UINT64_MAX, ignored) != TCopyResult::Failed;
}

bool RemoveAbandonedTemporary(const std::string& path, std::int64_t minAgeSeconds) {
  // The save holds its temporary locked from creation until it has been
  // renamed into place; the age covers the moment between its creation and
  // its locking.
  const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool removed = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ::time(nullptr) - st.st_mtim.tv_sec >= minAgeSeconds && LockNow(fd))
    removed = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

std::unique_ptr<TLockedFile> CreateLocked(const std::string& path) {
  const int fd = OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) throw EInOutError::FromErrno(errno);
  if (!LockNow(fd)) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    throw EInOutError::FromErrno(err);
  }
  return std::make_unique<TPosixLockedFile>(fd);
}

std::unique_ptr<TLockedFile> TakeLocked(const std::string& path) {
  // A journal is a file of the program's own.
  const int fd = OpenOwnFile(path, O_RDWR);
  if (!LockNow(fd)) {
    ::close(fd);
    return nullptr;
  }
  if (::lseek(fd, 0, SEEK_END) < 0) {
    const int err = errno;
    ::close(fd);
    throw EInOutError::FromErrno(err);
  }
  return std::make_unique<TPosixLockedFile>(fd);
}

std::uint32_t CurrentProcessId() noexcept { return static_cast<std::uint32_t>(::getpid()); }

TEntry LookAt(const std::string& path) {
  struct stat st {};
  TEntry entry;
  if (::lstat(WithoutTrailingSlashes(path).c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return entry;
    throw EInOutError::FromErrno(errno);
  }
  entry.kind = KindOfMode(st.st_mode);
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.links = static_cast<std::uint64_t>(st.st_nlink);
  entry.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  entry.modifiedNs = Nanoseconds(st.st_mtim);
  return entry;
}

TEntryKind KindOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return TEntryKind::Missing;
    throw EInOutError::FromErrno(errno);
  }
  return KindOfMode(st.st_mode);
}

void MakePrivateFolder(const std::string& folderPath, bool top) {
  const std::string folder = WithoutTrailingSlashes(folderPath);
  // Already as it should be: one look, nothing to change.
  struct stat now {};
  if ((top ? ::stat(folder.c_str(), &now) : ::lstat(folder.c_str(), &now)) == 0 &&
      S_ISDIR(now.st_mode) && (now.st_mode & 077) == 0 && now.st_uid == ::geteuid())
    return;
  const auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeMissingFolders(folder.substr(0, slash));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw EInOutError::FromErrno(errno);
  // Opened without following a link, so that the mode is changed on the
  // folder that was checked and on nothing a link leads to.
  const int fd = OpenRetrying(folder, O_RDONLY | O_DIRECTORY | (top ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) throw EForeignEntry(folder);
    throw EInOutError::FromErrno(errno);
  }
  struct stat st {};
  int err = 0;
  const bool stated = ::fstat(fd, &st) == 0;
  if (stated && st.st_uid != ::geteuid())
    err = -1;
  else if (!stated || ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 07700) != 0))
    err = errno;
  ::close(fd);
  if (err == -1) throw EForeignEntry(folder);
  if (err != 0) throw EInOutError::FromErrno(err);
}

void WritePrivateFile(const std::string& path, std::string_view bytes, bool sync) {
  const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) throw EInOutError::FromErrno(errno);
  try {
    WriteAllTo(fd, bytes);
    if (sync) SyncFd(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    ::unlink(path.c_str());
    throw EInOutError::FromErrno(err);
  }
}

void ReplacePrivateFile(const std::string& path, std::string_view bytes) {
  static std::minstd_rand random(std::random_device{}());
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temporary = folder + "." + name + "." + std::to_string(random()) + ".tmp";
    try {
      WritePrivateFile(temporary, bytes);
      break;
    } catch (const EInOutError&) {
      if (attempt < 10 && LookAt(temporary).kind != TEntryKind::Missing) continue;
      throw;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throw EInOutError::FromErrno(err);
  }
  SyncFolderOf(path);
}

void AppendPrivateFile(const std::string& path, std::string_view text, bool sync) {
  const int fd = OpenOwnFile(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  try {
    WriteAllTo(fd, text);
    if (sync) SyncFd(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

std::string ReadPrivateFile(const std::string& path, std::uint64_t maxBytes) {
  const int fd = OpenRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) throw EForeignEntry(path);
    if (errno == ENOENT) throw EInOutError(2);
    throw EInOutError::FromErrno(errno);
  }
  std::string bytes;
  try {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError::FromErrno(errno);
    if (!S_ISREG(st.st_mode)) throw EForeignEntry(path);
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) throw EInOutError(100);
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
      if (have == bytes.size()) {
        // Grown meanwhile: read on, within the bound.
        if (bytes.size() > maxBytes) throw EInOutError(100);
        const std::uint64_t cap = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, cap)));
      }
      const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw EInOutError::FromErrno(errno);
      }
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    if (have > maxBytes) throw EInOutError(100);
    bytes.resize(have);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return bytes;
}

bool RemovePrivateFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0; }

TCopyResult CopyPrivate(const std::string& from, const std::string& to, bool sync,
                        std::uint64_t maxBytes, std::string& error) noexcept {
  const int in = OpenRetrying(from, O_RDONLY | O_NONBLOCK);
  if (in < 0) {
    error = std::strerror(errno);
    return TCopyResult::Failed;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    error = "not a regular file within the size allowed";
    ::close(in);
    return TCopyResult::Failed;
  }
  const int out = OpenRetrying(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return TCopyResult::Failed;
  }
  TCopyResult result = TCopyResult::Copied;
  try {
#if defined(FICLONE)
    if (::ioctl(out, FICLONE, in) == 0) result = TCopyResult::Shared;
#endif
    if (result != TCopyResult::Shared && !CopyBytes({.In = in, .Out = out}, maxBytes)) {
      error = "grew beyond the size allowed";
      result = TCopyResult::Failed;
    }
    if (result != TCopyResult::Failed && sync) SyncFd(out);
  } catch (const std::exception& e) {
    error = e.what();
    result = TCopyResult::Failed;
  }
  ::close(in);
  if (::close(out) != 0 && errno != EINTR && result != TCopyResult::Failed) {
    error = std::strerror(errno);
    result = TCopyResult::Failed;
  }
  if (result == TCopyResult::Failed) ::unlink(to.c_str());
  return result;
}

std::optional<std::uint64_t> FreeSpace(const std::string& folder) noexcept {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace folion::platform
