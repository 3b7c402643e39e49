// UTF-8 one character at a time: the one encoder and the one decoder that the
// conversions, the importers and the tool share. Inline, since the
// conversions call them in their inner loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace folion {

// The character an ill-formed UTF-8 sequence counts as.
constexpr char32_t kIllFormedUtf8 = 0xFFFD;

// The high bit of each byte of a 64-bit word.
constexpr std::uint64_t kWordHighBits = 0x8080808080808080ULL;

// Eight bytes at p hold only ASCII.
inline bool AsciiWord(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & kWordHighBits) == 0;
}

inline bool IsUtf8Continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Writes the UTF-8 form of c (at most U+10FFFF) at out and returns its length,
// 1 to 4. A surrogate is written as its three bytes: a caller that must not
// write one replaces it first.
constexpr std::size_t EncodeUtf8(char32_t c, char* out) noexcept {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

inline void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(c, bytes));
}

// Decodes the character that starts at in (left > 0 bytes remain) and
// returns the bytes it took. An ill-formed sequence (the longest start of a
// valid one, or else one byte) gives kIllFormedUtf8 and valid false; overlong
// forms, surrogates and values above U+10FFFF are ill-formed.
// Out through references on purpose: returned as a struct, the conversions
// around it ran 4 to 18 % slower (bench/TextBoundaryBench.cpp).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline std::size_t DecodeUtf8At(const unsigned char* in, std::size_t left, char32_t& c,
                                bool& valid) noexcept {
  const unsigned char b = in[0];
  valid = true;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  // The length a lead byte announces and the range its first continuation
  // byte must fall in; the narrower ranges exclude overlong forms,
  // surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    c = kIllFormedUtf8;
    valid = false;
    return 1;
  }
  // A sequence broken off counts as one bad character and decoding goes on
  // at the byte that broke it.
  std::size_t k = 1;
  for (; k < length; ++k) {
    if (k >= left) break;
    const unsigned char next = in[k];
    const bool fits = k == 1 ? (next >= low && next <= high) : IsUtf8Continuation(next);
    if (!fits) break;
    c = (c << 6) | (next & 0x3F);
  }
  if (k < length) {
    c = kIllFormedUtf8;
    valid = false;
  }
  return k;
}

}  // namespace folion
