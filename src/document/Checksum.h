#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folion {

// CRC-32 (IEEE 802.3, reflected, the one of zip and PNG) of data, continuing
// from crc (0 to start).
std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0) noexcept;

// A fast 64-bit hash of a byte stream, fed in pieces of any size; the result
// does not depend on how the stream was cut. Not cryptographic: it tells
// whether a file's bytes are still the ones seen before.
class TContentHash final {
 public:
  TContentHash() noexcept;
  void Update(const char* data, std::size_t size) noexcept;
  void Update(std::string_view data) noexcept { Update(data.data(), data.size()); }
  std::uint64_t Value() const noexcept;

  static std::uint64_t Of(std::string_view data) noexcept {
    TContentHash hash;
    hash.Update(data);
    return hash.Value();
  }

 private:
  void Block(const unsigned char* block) noexcept;

  std::uint64_t lanes_[4];
  std::uint64_t total_ = 0;
  unsigned char pending_[32];
  std::size_t pendingSize_ = 0;
};

}  // namespace folion
