#include "JsonSyntax.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>
#include <system_error>

#include "Utf8.h"

namespace folion {

namespace {

// Not derived from std::exception, so a handler for that type would miss it; JsonSyntaxFault is
// where it is caught.
struct EFault {
  std::size_t Offset;
  std::string What;
};

// The length of the UTF-8 sequence at text[i], or 0 when it is not valid
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end
    // of the text counts as invalid.
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned c = byte(0);
  const auto tail = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned c1 = byte(1);
    // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
    // would encode a surrogate.
    if (c == 0xE0 && c1 < 0xA0) return 0;
    if (c == 0xED && c1 > 0x9F) return 0;
    return tail(1) && tail(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned c1 = byte(1);
    // The same kind of limit for four bytes: below 0x90 after 0xF0 is overlong, above 0x8F after
    // 0xF4 lies past U+10FFFF.
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 > 0x8F) return 0;
    return tail(1) && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

// A key as a message shows it: on one line, and a long one shortened.
std::string Shown(const std::string& key) {
  constexpr std::size_t kLongest = 40;  // characters
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < key.size();) {
    const std::size_t length = Utf8Length(key, i);
    // The count is compared before it rises, so a key of exactly 40 characters is shown whole and
    // the ellipsis appears only when a 41st exists.
    if (characters++ == kLongest) return shown + "…";
    if (length == 0) {
      // Half of a surrogate pair, from a \u escape: one sign for the sequence.
      shown += '?';
      for (++i; i < key.size() && (static_cast<unsigned char>(key[i]) & 0xC0u) == 0x80u;) ++i;
      continue;
    }
    // A key can hold a line break through an escape such as \n, which would split the message.
    if (static_cast<unsigned char>(key[i]) < 0x20)
      shown += ' ';
    else
      shown.append(key, i, length);
    i += length;
  }
  return shown;
}

class TChecker {
 public:
  TChecker(std::string_view text, TJsonEvents* events) : text_(text), events_(events) {}

  void Document() {
    // Skipped by moving at_, not by cutting the text, so offsets still count from the real
    // beginning as PlaceOf expects.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    Space();
    Value(0);
    Space();
    if (at_ < text_.size()) Fail("za hodnotou následuje další text");
  }

 private:
  [[noreturn]] void Fail(std::string what) const { throw EFault{at_, std::move(what)}; }
  // what begins with the ending of the Czech participle: "a hodnota" yields "čekána hodnota", "
  // klíč" yields "čekán klíč". A new caller must supply the ending or the space.
  [[noreturn]] void Expected(const char* what) const {
    if (at_ >= text_.size()) Fail(std::string("text končí, čekán") + what);
    Fail(std::string("čekán") + what);
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  // Valid only when AtEnd() is false.
  char Peek() const { return text_[at_]; }

  void Space() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }

  void Value(int depth) {
    if (AtEnd()) Expected("a hodnota");
    if (events_ != nullptr) events_->Passed(at_);
    switch (Peek()) {
      case '{':
        return Object(depth + 1);
      case '[':
        return Array(depth + 1);
      case '"': {
        if (events_ == nullptr) return String(nullptr);
        std::string value;
        lone_ = false;
        String(&value);
        events_->String(std::move(value), lone_);
        return;
      }
      case 't':
        Word("true");
        if (events_ != nullptr) events_->Boolean(true);
        return;
      case 'f':
        Word("false");
        if (events_ != nullptr) events_->Boolean(false);
        return;
      case 'n':
        Word("null");
        if (events_ != nullptr) events_->Null();
        return;
      default:
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return Number();
        Expected("a hodnota");
    }
  }

  // Bounds the recursion between Value, Object and Array, and with it the stack a deeply nested
  // input can use.
  void Nesting(int depth) const {
    if (depth > kJsonDepth)
      Fail("příliš hluboké vnoření (nejvýše " + std::to_string(kJsonDepth) + " úrovní)");
  }

  void Object(int depth) {
    Nesting(depth);
    ++at_;
    if (events_ != nullptr) events_->BeginObject();
    std::set<std::string> keys;
    Space();
    if (!AtEnd() && Peek() == '}') {
      ++at_;
      if (events_ != nullptr) events_->EndObject();
      return;
    }
    for (;;) {
      Space();
      if (AtEnd() || Peek() != '"') Expected(" klíč v uvozovkách");
      const std::size_t keyAt = at_;
      std::string key;
      String(&key);
      const auto [place, added] = keys.insert(std::move(key));
      if (!added) {
        at_ = keyAt;
        Fail("klíč \"" + Shown(*place) + "\" je v objektu podruhé");
      }
      Space();
      if (AtEnd() || Peek() != ':') Expected("a dvojtečka");
      ++at_;
      if (events_ != nullptr) events_->Key(std::string(*place));
      Space();
      Value(depth);
      Space();
      if (AtEnd() || (Peek() != ',' && Peek() != '}')) Expected("a čárka nebo \"}\"");
      if (text_[at_++] == '}') {
        if (events_ != nullptr) events_->EndObject();
        return;
      }
    }
  }

  void Array(int depth) {
    Nesting(depth);
    ++at_;
    if (events_ != nullptr) events_->BeginArray();
    Space();
    if (!AtEnd() && Peek() == ']') {
      ++at_;
      if (events_ != nullptr) events_->EndArray();
      return;
    }
    for (;;) {
      Space();
      Value(depth);
      Space();
      if (AtEnd() || (Peek() != ',' && Peek() != ']')) Expected("a čárka nebo \"]\"");
      if (text_[at_++] == ']') {
        if (events_ != nullptr) events_->EndArray();
        return;
      }
    }
  }

  // Does not look at what follows the word; in "truex" the caller stumbles over the x.
  void Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) Expected("a hodnota");
    at_ += word.size();
  }

  void Digits() {
    // At least one digit is required, which makes "1." and "1e" faults.
    if (AtEnd() || Peek() < '0' || Peek() > '9') Fail("neplatné číslo");
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++at_;
  }

  void Number() {
    const std::size_t start = at_;
    if (Peek() == '-') ++at_;
    if (!AtEnd() && Peek() == '0') {
      ++at_;
      if (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
        at_ = start;
        Fail("číslo nesmí začínat nulou");
      }
    } else {
      Digits();
    }
    if (!AtEnd() && Peek() == '.') {
      ++at_;
      Digits();
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++at_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++at_;
      Digits();
    }
    double value = 0;
    const auto result = std::from_chars(text_.data() + start, text_.data() + at_, value);
    if (result.ec == std::errc::result_out_of_range) {
      at_ = start;
      Fail("číslo je mimo rozsah");
    }
    if (events_ != nullptr) events_->Number(text_.substr(start, at_ - start));
  }

  int Hex(std::size_t i) const {
    if (i >= text_.size()) return -1;
    const char c = text_[i];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hexadecimal digits after "\u" at at_.
  std::uint32_t Unit() {
    std::uint32_t unit = 0;
    // k starts at 2 to step over the backslash and the u. at_ moves only once all four digits are
    // good, so a fault points at the backslash.
    for (std::size_t k = 2; k < 6; ++k) {
      const int digit = Hex(at_ + k);
      if (digit < 0) Fail("po \"\\u\" musí následovat čtyři šestnáctkové číslice");
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    at_ += 6;
    return unit;
  }

  // A string at at_; its value goes to out when out is not null.
  void String(std::string* out) {
    ++at_;
    for (;;) {
      // A run of plain ASCII at once: most of a text is.
      const std::size_t run = at_;
      while (!AtEnd()) {
        const auto c = static_cast<unsigned char>(Peek());
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
        ++at_;
      }
      if (out != nullptr && at_ > run) out->append(text_.substr(run, at_ - run));
      if (AtEnd()) Fail("text končí uvnitř řetězce");
      const auto c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        ++at_;
        return;
      }
      if (c < 0x20) {
        char code[8];
        std::snprintf(code, sizeof code, "U+%04X", c);
        Fail(std::string("řídicí znak ") + code + " uvnitř řetězce musí být zapsán jako \\u" +
             (code + 2));
      }
      if (c == '\\') {
        Escape(out);
        continue;
      }
      const std::size_t length = Utf8Length(text_, at_);
      if (length == 0) Fail("neplatný znak UTF-8");
      if (out != nullptr) out->append(text_.substr(at_, length));
      at_ += length;
    }
  }

  void Escape(std::string* out) {
    if (at_ + 1 >= text_.size()) Fail("text končí uvnitř řetězce");
    const char e = text_[at_ + 1];
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        std::uint32_t code = Unit();
        // A surrogate pair is one character; a lone half stays as it is.
        if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
          const std::size_t back = at_;
          const std::uint32_t low = Unit();
          if (low >= 0xDC00 && low <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          else
            at_ = back;
        }
        if (code >= 0xD800 && code <= 0xDFFF) lone_ = true;
        if (out != nullptr) AppendUtf8(*out, code);
        return;
      }
      default: {
        const std::size_t length = Utf8Length(text_, at_ + 1);
        const std::string shown = length == 0 || static_cast<unsigned char>(e) < 0x20
                                      ? std::string()
                                      : " \"\\" + std::string(text_.substr(at_ + 1, length)) + "\"";
        Fail("neplatná úniková sekvence" + shown +
             " (platné jsou \\\" \\\\ \\/ \\b \\f \\n \\r \\t a \\uXXXX)");
      }
    }
    if (out != nullptr) *out += plain;
    at_ += 2;
  }

  std::string_view text_;
  TJsonEvents* events_;
  std::size_t at_ = 0;
  bool lone_ = false;  // the string read last holds a lone surrogate
};

}  // namespace

TTextPlace PlaceOf(std::string_view text, std::size_t offset) {
  TTextPlace place;
  if (offset > text.size()) offset = text.size();
  // An editor shows no byte order mark.
  const std::size_t first = text.substr(0, 3) == "\xEF\xBB\xBF" && offset >= 3 ? 3 : 0;
  for (std::size_t i = first; i < offset; ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++place.Line;
      place.Column = 1;
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
      ++place.Column;  // continuation bytes belong to the character before
    }
  }
  return place;
}

std::string JsonSyntaxFault(std::string_view text, TJsonEvents* events) {
  try {
    TChecker(text, events).Document();
    return {};
  } catch (const EFault& fault) {
    const TTextPlace place = PlaceOf(text, fault.Offset);
    return "řádek " + std::to_string(place.Line) + ", sloupec " + std::to_string(place.Column) +
           ": " + fault.What;
  }
}

}  // namespace folion
