#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folion {

// Windows code page 1250, made lossless: the five bytes the code page leaves
// undefined (81, 83, 88, 90, 98 hex) map to the C1 controls of the same value,
// so every byte sequence survives a round trip.

// The Unicode character of one byte.
char16_t Cp1250ToUnicode(std::uint8_t byte) noexcept;
// The byte of one Unicode character, or '?' when the code page cannot hold it.
std::uint8_t UnicodeToCp1250(char32_t codePoint) noexcept;

// Whole strings, UTF-8 on the Unicode side. Invalid UTF-8 input yields '?'.
std::string Cp1250ToUtf8(std::string_view bytes);
std::string Utf8ToCp1250(std::string_view utf8);

}  // namespace folion
