#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MappedFile.h"

namespace folion {
namespace {

class TPosixMappedFile final : public TMappedFile {
 public:
  TPosixMappedFile(void* data, std::size_t size) : data_(data), size_(size) {
    madvise(data_, size_, MADV_SEQUENTIAL);
  }
  ~TPosixMappedFile() override { munmap(data_, size_); }
  TPosixMappedFile(const TPosixMappedFile&) = delete;
  TPosixMappedFile& operator=(const TPosixMappedFile&) = delete;

  std::string_view Text() const noexcept override {
    return {static_cast<const char*>(data_), size_};
  }

  void Release(std::size_t offset) noexcept override {
    // In steps of some megabytes, whole pages only.
    constexpr std::size_t kStep = std::size_t{16} << 20;
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t end = offset / page * page;
    if (end < released_ + kStep) return;
    madvise(static_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  void* data_;
  std::size_t size_;
  std::size_t released_ = 0;
};

}  // namespace

std::unique_ptr<TMappedFile> TMappedFile::Open(const std::string& fileName) {
  // Not blocking: a FIFO nobody writes must not hold the opening up.
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  void* data = MAP_FAILED;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    data = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (data == MAP_FAILED) return nullptr;
  return std::make_unique<TPosixMappedFile>(data, static_cast<std::size_t>(info.st_size));
}

}  // namespace folion
