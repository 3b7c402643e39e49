#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace folion {

// A file's bytes mapped into memory, read only. The parts already read can
// be let go: they are the file's, and come back from it if read again.
class TMappedFile {
 public:
  virtual ~TMappedFile() = default;
  // Null when the file cannot be mapped (no regular file, empty, or a system
  // without it): the caller reads it instead.
  static std::unique_ptr<TMappedFile> Open(const std::string& fileName);
  virtual std::string_view Text() const noexcept = 0;
  // The bytes before offset are not needed soon.
  virtual void Release(std::size_t offset) noexcept = 0;
};

}  // namespace folion
