/*
 * Computes a table-driven CRC-32 and a streaming 64-bit hash that follows XXH64 with seed 0.
 * Update cuts the input into 32-byte blocks, Block mixes each into the four lanes, and the
 * remainder waits in pending_. Value combines lanes, total length and remainder in a local
 * variable, so hashing may go on after it.
 */
#include "Checksum.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace folion {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // The polynomial is bit-reversed, hence the right shifts and the test of the lowest bit.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr auto kCrcTable = MakeCrcTable();

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// r must lie in 1..63, since shifting by 64 is undefined.
constexpr std::uint64_t Rotl(std::uint64_t x, int r) noexcept { return (x << r) | (x >> (64 - r)); }

// Little-endian on every platform, so a hash stored on one machine is valid on another.
std::uint64_t Load64(const unsigned char* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t Load32(const unsigned char* p) noexcept {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) noexcept {
  acc += input * kPrime2;
  acc = Rotl(acc, 31);
  return acc * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t lane) noexcept {
  acc ^= Round(0, lane);
  return acc * kPrime1 + kPrime4;
}

}  // namespace

std::uint32_t Crc32(std::string_view data, std::uint32_t crc) noexcept {
  // Inverting on entry undoes the inversion on exit, so Crc32(b, Crc32(a)) equals the CRC of a
  // followed by b.
  crc = ~crc;
  for (const char ch : data)
    crc = kCrcTable[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

TContentHash::TContentHash() noexcept
    : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, pending_{} {}

void TContentHash::Block(const unsigned char* block) noexcept {
  for (std::size_t lane = 0; lane < 4; ++lane)
    lanes_[lane] = Round(lanes_[lane], Load64(block + 8 * lane));
}

void TContentHash::Update(const char* data, std::size_t size) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  total_ += size;
  if (pendingSize_ > 0) {
    // With 20 bytes pending and 50 arriving, 12 complete the block, 32 are hashed in place and 6
    // become the new remainder.
    const std::size_t take = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    size -= take;
    // The block is still partial and the input is used up; hashing it now would make the result
    // depend on the cuts.
    if (pendingSize_ < sizeof pending_) return;
    Block(pending_);
    pendingSize_ = 0;
  }
  while (size >= 32) {
    Block(p);
    p += 32;
    size -= 32;
  }
  if (size > 0) {
    std::memcpy(pending_, p, size);
    pendingSize_ = size;
  }
}

std::uint64_t TContentHash::Value() const noexcept {
  std::uint64_t h;
  if (total_ >= 32) {
    h = Rotl(lanes_[0], 1) + Rotl(lanes_[1], 7) + Rotl(lanes_[2], 12) + Rotl(lanes_[3], 18);
    for (const std::uint64_t lane : lanes_) h = MergeRound(h, lane);
  } else {
    // Below 32 bytes no block has run, so lanes_[2] still holds its starting value, the seed 0.
    h = lanes_[2] + kPrime5;
  }
  h += total_;
  const unsigned char* p = pending_;
  std::size_t left = pendingSize_;
  // The remainder goes in steps of 8, 4 and 1: 15 bytes take one, one and three steps.
  for (; left >= 8; p += 8, left -= 8) h = Rotl(h ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
  if (left >= 4) {
    h = Rotl(h ^ (std::uint64_t{Load32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) h = Rotl(h ^ (*p * kPrime5), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

}  // namespace folion
