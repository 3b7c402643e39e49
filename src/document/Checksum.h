#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folion {

// CRC-32 (IEEE 802.3, reflected, the one of zip and PNG) of data, continuing
// from crc (0 to start). zlib's.
std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0) noexcept;

// A fast 64-bit hash of a byte stream, fed in pieces of any size; the result
// does not depend on how the stream was cut. Not cryptographic: it tells
// whether a file's bytes are still the ones seen before. It is XXH64 with
// seed 0 (libxxhash), and stored in journals: it must never change.
class TContentHash final {
 public:
  TContentHash() noexcept;
  void Update(const char* data, std::size_t size) noexcept;
  void Update(std::string_view data) noexcept { Update(data.data(), data.size()); }
  std::uint64_t Value() const noexcept;

  static std::uint64_t Of(std::string_view data) noexcept;

 private:
  // The library's state, kept here so that its header stays in one unit.
  alignas(8) unsigned char state_[88];
};

}  // namespace folion
