// The POSIX implementation of the file calls behind TBinaryFile.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "BinaryFile.h"
#include "BinaryFileOs.h"

namespace folion::os {

namespace {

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

// A rename interrupted by a signal (NFS and FUSE report EINTR) is tried
// again. If the interrupted call had renamed after all, the temporary is gone
// and the retry finds nothing to rename: the save is done.
bool Renamed(const Path& from, const Path& to) {
  bool interrupted = false;
  for (;;) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EINTR) {
      interrupted = true;
      continue;
    }
    if (interrupted && errno == ENOENT) {
      struct stat st {};
      if (::lstat(from.c_str(), &st) != 0 && errno == ENOENT && ::lstat(to.c_str(), &st) == 0)
        return true;
      errno = ENOENT;
    }
    return false;
  }
}

}  // namespace

void CloseQuietly(Handle handle) noexcept {
  if (handle != kNoHandle) ::close(handle);
}

void Close(Handle handle) {
  // Linux releases the descriptor even when close reports EINTR; never retry.
  if (::close(handle) != 0 && errno != EINTR) throw EInOutError::FromErrno(errno);
}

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

Handle OpenWrittenForReading(const Path& path) {
  Handle handle;
  do {
    handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) ThrowForPath(errno, path);
  return handle;
}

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

void StartWriteBack(Handle handle, std::uint64_t offset, std::uint64_t count) noexcept {
#ifdef __linux__
  // Errors show again in the Sync that must follow.
  (void)::sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(count),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)handle;
  (void)offset;
  (void)count;
#endif
}

Path ResolveLinks(const std::string& path) {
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

Target ExamineTarget(const Path& path) {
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

Handle CreateBeside(const Path& target, const Target& replaced, Path& tempPath) {
  const std::string folder = DirectoryOf(target);
  // The umask may only narrow this further; CopyPermissions sets the exact
  // mode afterwards.
  const mode_t mode = replaced.exists ? (replaced.mode & 0777) : 0666;
  // Keep the temporary's name within the file system's name limit.
  const std::string base = BaseNameOf(target).substr(0, 200);
  TempSuffixes suffixes;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + "/." + base + "." + suffixes.Next() + ".tmp";
    const Handle handle =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (handle >= 0) {
      // Tells a later save that this temporary's program is still at work; a
      // file system without locks only loses that tidying up.
      ::flock(handle, LOCK_EX | LOCK_NB);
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

void Replace(Path& from, const Path& to) {
  if (!Renamed(from, to)) ThrowForPath(errno, to);
  // Make the rename itself durable; a folder that cannot be synced is no
  // reason to fail a save that has already happened.
  const Handle folder = ::open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    CloseQuietly(folder);
  }
}

void RemoveQuietly(const Path& path) noexcept { ::unlink(path.c_str()); }

}  // namespace folion::os
