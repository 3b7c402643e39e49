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

// Whole strings, UTF-8 on the Unicode side. In invalid UTF-8 each ill-formed
// sequence (the longest start of a valid one, or else one byte) yields one '?'.
std::string Cp1250ToUtf8(std::string_view bytes);
std::string Utf8ToCp1250(std::string_view utf8);

// Whole strings, UTF-16 on the Unicode side, for the window's text controls.
// A lone surrogate yields '?'; a surrogate pair is one character, so one '?'.
std::u16string Cp1250ToUtf16(std::string_view bytes);
std::string Utf16ToCp1250(std::u16string_view utf16);

}  // namespace folion
