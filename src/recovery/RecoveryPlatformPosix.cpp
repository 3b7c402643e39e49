#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "BinaryFile.h"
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

  void Write(std::string_view data) override {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      const ssize_t put = ::write(fd_, p, left);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw EInOutError::FromErrno(errno);
      }
      if (put == 0) throw EInOutError(101);
      p += put;
      left -= static_cast<std::size_t>(put);
    }
  }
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
  // An open file does not stand in the way of a rename or a removal here.
  try {
    std::error_code error;
    if (std::filesystem::copy_file(FsPath(from), FsPath(to), error)) return true;
    std::filesystem::remove(FsPath(to), error);
  } catch (...) {
  }
  return false;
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
  const int fd = OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL, 0600);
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
  const int fd = OpenRetrying(path, O_RDWR);
  if (fd < 0) throw EInOutError::FromErrno(errno);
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

}  // namespace folion::platform
