#include "Checksum.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

// Header only, no library to link: the same on every platform.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace folion {

namespace {

static_assert(sizeof(XXH64_state_t) <= sizeof(TContentHash) && alignof(XXH64_state_t) <= 8,
              "TContentHash holds the state of XXH64");

}  // namespace

std::uint32_t Crc32(std::string_view data, std::uint32_t crc) noexcept {
  // zlib counts in its own unsigned type: pieces that fit it.
  constexpr std::size_t kPiece = std::numeric_limits<uInt>::max();
  uLong value = crc;
  const auto* p = reinterpret_cast<const Bytef*>(data.data());
  for (std::size_t left = data.size(); left > 0;) {
    const std::size_t piece = std::min(left, kPiece);
    value = crc32(value, p, static_cast<uInt>(piece));
    p += piece;
    left -= piece;
  }
  return static_cast<std::uint32_t>(value);
}

TContentHash::TContentHash() noexcept { XXH64_reset(new (state_) XXH64_state_t, 0); }

void TContentHash::Update(const char* data, std::size_t size) noexcept {
  XXH64_update(std::launder(reinterpret_cast<XXH64_state_t*>(state_)), data, size);
}

std::uint64_t TContentHash::Value() const noexcept {
  return XXH64_digest(std::launder(reinterpret_cast<const XXH64_state_t*>(state_)));
}

std::uint64_t TContentHash::Of(std::string_view data) noexcept {
  return XXH64(data.data(), data.size(), 0);
}

}  // namespace folion
