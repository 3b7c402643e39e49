#include "SearchPattern.h"

#include <string>
#include <string_view>

namespace folion {

namespace {

#include "BaseLetterTables.inc"

constexpr char32_t kCapitalSharpS = 0x1E9E;
constexpr char32_t kSharpS = 0x00DF;

struct TBareLetters {
  char32_t First;
  std::string_view Letters;
};
constexpr TBareLetters kBareLetters[] = {
    {kBaseLatinFirst, kBaseLatin},
    {kBaseLatinAdditionalFirst, kBaseLatinAdditional},
};

// The bare letter of a letter outside the code page; empty for none.
std::string_view BareLetter(char32_t c) {
  if (c == kCapitalSharpS) return "ss";  // as case folding has it
  for (const TBareLetters& table : kBareLetters) {
    if (c < table.First || c - table.First >= table.Letters.size()) continue;
    const std::string_view letter = table.Letters.substr(c - table.First, 1);
    return letter == "." ? std::string_view() : letter;
  }
  return {};
}

bool IsCombiningMark(char32_t c) { return c >= 0x300 && c < 0x370; }

}  // namespace

TSearchPattern PrepareSearchPattern(std::string_view utf8, TSearchOptions options) {
  TSearchPattern pattern;
  std::u32string decoded;
  if (!DecodeUtf8(utf8, decoded)) {
    pattern.State = psIllFormed;
    return pattern;
  }
  for (const char32_t c : ComposeText(decoded)) {
    const int byte = StoredByte(c);
    if (byte >= 0) {
      pattern.Bytes += static_cast<char>(byte);
      continue;
    }
    if (!options.MatchDiacritics) {
      if (IsCombiningMark(c)) continue;
      const std::string_view bare = BareLetter(c);
      if (!bare.empty()) {
        pattern.Bytes += bare;
        continue;
      }
    }
    if (!options.MatchCase && c == kCapitalSharpS) {
      pattern.Bytes += static_cast<char>(StoredByte(kSharpS));
      continue;
    }
    pattern.Unstorable.Add(c);
  }
  if (!pattern.Unstorable.Empty()) {
    pattern.State = psNeverFound;
    pattern.Bytes.clear();
  }
  return pattern;
}

}  // namespace folion
