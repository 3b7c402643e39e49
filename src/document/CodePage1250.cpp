#include "CodePage1250.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "Utf8.h"

namespace folion {

namespace {

// Bytes 80..FF; below 80 the code page is ASCII.
constexpr std::array<char16_t, 128> kHighToUnicode = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The highest character the code page holds is U+2122; a flat reverse table
// up to it (8.5 KB) keeps the way back to one lookup.
constexpr char32_t kReverseSize = 0x2123;

constexpr std::array<std::uint8_t, kReverseSize> MakeReverse() {
  std::array<std::uint8_t, kReverseSize> table{};
  for (auto& byte : table) byte = '?';
  for (char32_t c = 0; c < 0x80; ++c) table[c] = static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < kHighToUnicode.size(); ++i)
    table[kHighToUnicode[i]] = static_cast<std::uint8_t>(0x80 + i);
  return table;
}
constexpr std::array<std::uint8_t, kReverseSize> kReverse = MakeReverse();

// The UTF-8 form of every high byte: its length and up to three bytes.
struct TUtf8Form {
  std::uint8_t length;
  char bytes[3];
};

constexpr std::array<TUtf8Form, 128> MakeUtf8Forms() {
  std::array<TUtf8Form, 128> forms{};
  for (std::size_t i = 0; i < forms.size(); ++i) {
    char bytes[4] = {};
    forms[i].length = static_cast<std::uint8_t>(EncodeUtf8(kHighToUnicode[i], bytes));
    for (std::size_t k = 0; k < 3; ++k) forms[i].bytes[k] = bytes[k];
  }
  return forms;
}
constexpr std::array<TUtf8Form, 128> kUtf8Forms = MakeUtf8Forms();

}  // namespace

char16_t Cp1250ToUnicode(std::uint8_t byte) noexcept {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kHighToUnicode[byte - 0x80];
}

std::uint8_t UnicodeToCp1250(char32_t codePoint) noexcept {
  return codePoint < kReverseSize ? kReverse[codePoint] : static_cast<std::uint8_t>('?');
}

std::string Cp1250ToUtf8(std::string_view bytes) {
  const char* in = bytes.data();
  const std::size_t n = bytes.size();

  // A high byte takes at most three bytes; counting them a word at a time is
  // cheaper than an exact count, and the surplus is cut off at the end.
  std::size_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, sizeof word);
    // One bit per high byte, summed into the top byte by the multiplication.
    high += static_cast<std::size_t>((((word & kWordHighBits) >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < n; ++i) high += static_cast<unsigned char>(in[i]) >> 7;

  std::string result(n + 2 * high, '\0');
  char* out = result.data();
  i = 0;
  while (i < n) {
    if (i + 8 <= n && AsciiWord(in + i)) {
      std::memcpy(out, in + i, 8);
      out += 8;
      i += 8;
      continue;
    }
    const auto b = static_cast<unsigned char>(in[i++]);
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
    } else {
      const TUtf8Form& f = kUtf8Forms[b - 0x80];
      out[0] = f.bytes[0];
      out[1] = f.bytes[1];
      if (f.length == 3) out[2] = f.bytes[2];
      out += f.length;
    }
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

namespace {

// The rest of UTF-8, one character into one byte ('?' for what the code page
// cannot hold or what is ill-formed); returns the bytes it took.
std::size_t DecodeToByte(const unsigned char* in, std::size_t left, char& into) {
  char32_t c = 0;
  bool valid = true;
  const std::size_t length = DecodeUtf8At(in, left, c, valid);
  into = static_cast<char>(valid ? UnicodeToCp1250(c) : '?');
  return length;
}

}  // namespace

std::string Utf8ToCp1250(std::string_view utf8) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Every character takes at least one byte of UTF-8 and gives exactly one back.
  std::string result(n, '\0');
  char* out = result.data();

  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && AsciiWord(utf8.data() + i)) {
      std::memcpy(out, in + i, 8);
      out += 8;
      i += 8;
      continue;
    }
    const unsigned char b = in[i];
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
      ++i;
      continue;
    }
    // Most letters outside ASCII are two-byte forms.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && IsUtf8Continuation(in[i + 1])) {
      *out++ =
          static_cast<char>(kReverse[(static_cast<char32_t>(b & 0x1F) << 6) | (in[i + 1] & 0x3F)]);
      i += 2;
      continue;
    }

    i += DecodeToByte(in + i, n - i, *out++);
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

std::u16string Cp1250ToUtf16(std::string_view bytes) {
  std::u16string result(bytes.size(), u'\0');
  char16_t* out = result.data();
  for (const char ch : bytes) *out++ = Cp1250ToUnicode(static_cast<std::uint8_t>(ch));
  return result;
}

std::string Utf16ToCp1250(std::u16string_view utf16) {
  std::string result(utf16.size(), '\0');
  char* out = result.data();
  const std::size_t n = utf16.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = utf16[i];
    // A pair stands for a character beyond the code page: one '?' for both.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
      ++i;
    *out++ = static_cast<char>(UnicodeToCp1250(u));
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

}  // namespace folion
