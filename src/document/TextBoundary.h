#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Utf8.h"  // kIllFormedUtf8

namespace folion {

// Where Unicode text from outside (typing, paste, drop, import, a search
// pattern) becomes the Windows-1250 bytes a document holds. Three rules, in
// this order:
//   1. Compose: the text is brought to canonical composition (NFC), so that
//      a letter typed as base + combining mark ("a" U+0301) is the code
//      page's letter ("á"). The tables cover every mark of U+0300..U+036F,
//      the block all of the code page's letters decompose into; a mark
//      outside it ends composition as a character of its own would.
//   2. Nearest form: a character the code page lacks but has an obvious
//      equivalent for is stored as that (see NearestForm).
//   3. What is left cannot be stored: it becomes '?' and is counted as lost.

// What a conversion could not store.
struct TTextLoss {
  // How many distinct characters Sample keeps at most.
  static constexpr std::size_t kSampleSize = 5;

  std::size_t Count = 0;  // characters that became '?'
  // The first few distinct lost characters, in the order met. A lone
  // surrogate is kept as its own value; ill-formed UTF-8 as U+FFFD.
  std::u32string Sample;
  // More distinct characters were lost than Sample holds.
  bool More = false;

  bool Empty() const noexcept { return Count == 0; }
  void Add(char32_t lost);
  void Merge(const TTextLoss& other);
};

// The equivalent the code page holds for a character it lacks, or the
// character itself:
//   Ș ș Ț ț (comma below, U+0218..U+021B)      Ş ş Ţ ţ (the code page's cedilla)
//   typographic spaces U+2000..U+200A, U+205F, U+3000   space, but the
//     no-break ones (figure space U+2007, narrow no-break U+202F)   U+00A0
//   hyphen U+2010, non-breaking hyphen U+2011, minus U+2212     '-'
//   figure dash U+2012   en dash;   horizontal bar U+2015   em dash
//   modifier apostrophe U+02BC   right single quote U+2019
//   prime U+2032 '\''; double prime U+2033 '"'; one-dot leader U+2024 '.'
//   fraction slash U+2044, division slash U+2215 '/'; set minus U+2216 '\\'
//   asterisk operator U+2217 '*'; divides U+2223 '|'; ratio U+2236 ':';
//   tilde operator U+223C '~'
//   full-width forms U+FF01..U+FF5E   their ASCII characters
char32_t NearestForm(char32_t c) noexcept;

// The byte that stores c after its nearest form, or -1 when the code page
// cannot hold it. The five bytes the code page leaves undefined are held as
// the C1 controls of the same value (see CodePage1250.h).
int StoredByte(char32_t c) noexcept;

// Canonical composition of a text of code points, as rule 1 says.
std::u32string ComposeText(std::u32string_view text);

// The code points of UTF-8 text; false when it is ill-formed (out then holds
// kIllFormedUtf8 for each ill-formed sequence, as the conversions count it).
bool DecodeUtf8(std::string_view utf8, std::u32string& out);

// How many bytes at the end of text begin a UTF-8 character that is not
// complete yet (0 to 3), for a writer that gets text in pieces cut anywhere.
// Bytes that can never complete a character are not counted.
std::size_t IncompleteUtf8Tail(std::string_view text) noexcept;

// Unicode text to stored bytes by the three rules. loss (optional) receives
// what could not be stored, added to what it already holds. In UTF-8 each
// ill-formed sequence (the longest start of a valid one, or else one byte)
// is one lost character; in UTF-16 each lone surrogate.
std::string Utf8ToStored(std::string_view utf8, TTextLoss* loss = nullptr);
std::string Utf16ToStored(std::u16string_view utf16, TTextLoss* loss = nullptr);

// The lost characters of a sample for a message, in UTF-8: each as itself
// and its code, "😀 (U+1F600), П (U+041F)", or without codes, "😀 П"; a
// control, a lone surrogate or ill-formed input by its code alone, a
// combining mark on a dotted circle.
std::string DescribeLostCharacters(const TTextLoss& loss, bool codes = true);

// "1 znak", "3 znaky", "5 znaků": a Czech count of characters.
std::string CountOfCharacters(std::size_t count);

}  // namespace folion
