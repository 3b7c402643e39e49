#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folion {

// Where a byte of a text is, as an editor shows it: lines counted from 1,
// broken by LF, CR LF or a lone CR; columns counted from 1 in characters.
struct TTextPlace {
  std::size_t Line = 1;
  std::size_t Column = 1;
};
TTextPlace PlaceOf(std::string_view text, std::size_t offset);

// Checks that text is one JSON value (RFC 8259) in UTF-8, stricter than Qt's
// reader: only the escapes JSON has, no raw control character in a string,
// no key twice in one object, numbers in JSON's form and in double's range,
// at most kJsonDepth levels of nesting. A leading byte order mark is
// skipped. Returns an empty string when the text is valid, else a Czech
// description "řádek L, sloupec C: what" of the first fault.
constexpr int kJsonDepth = 512;
std::string JsonSyntaxFault(std::string_view text);

}  // namespace folion
