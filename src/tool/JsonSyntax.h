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

// What a reader of the text hears while it is checked, in the text's order:
// one pass both checks and reads. Strings come decoded as UTF-8; a lone
// surrogate of a \u escape comes as its three-byte form (which is no valid
// UTF-8), and then loneSurrogates is true. A number comes as written.
class TJsonEvents {
 public:
  virtual ~TJsonEvents() = default;
  virtual void BeginObject() = 0;
  virtual void Key(std::string&& key) = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void String(std::string&& value, bool loneSurrogates) = 0;
  virtual void Number(std::string_view number) = 0;
  virtual void Boolean(bool value) = 0;
  virtual void Null() = 0;
  // Everything before offset has been read; a fault still goes back to count
  // its line.
  virtual void Passed(std::size_t /*offset*/) {}
};

// events (optional) hears the text up to its first fault.
std::string JsonSyntaxFault(std::string_view text, TJsonEvents* events = nullptr);

}  // namespace folion
