#include "SearchFolding.h"

#include <cstddef>

namespace folion {

namespace {

constexpr TFoldTable Identity() {
  TFoldTable table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<std::uint8_t>(b);
  return table;
}

// Upper-case byte, lower-case byte.
constexpr std::uint8_t kCasePairs[][2] = {
    {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},  // Š Ś Ť Ž Ź
    {0xA3, 0xB3}, {0xA5, 0xB9}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xBC, 0xBE},  // Ł Ą Ş Ż Ľ
};

constexpr TFoldTable MakeCaseFold() {
  TFoldTable table = Identity();
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<std::uint8_t>(b + 0x20);
  // C0..DE is the upper-case row of E0..FE, but for the multiplication sign
  // (D7, whose partner F7 is the division sign) and ß (DF), which has none.
  for (int b = 0xC0; b <= 0xDE; ++b)
    if (b != 0xD7) table[b] = static_cast<std::uint8_t>(b + 0x20);
  for (const auto& pair : kCasePairs) table[pair[0]] = pair[1];
  return table;
}

// Letter with a mark, the bare letter. Ł ł Đ đ carry a stroke, which is part
// of the letter rather than a mark on it, so they stay.
constexpr std::uint8_t kBareLetters[][2] = {
    {0x8A, 'S'}, {0x8C, 'S'}, {0x8D, 'T'}, {0x8E, 'Z'}, {0x8F, 'Z'}, {0x9A, 's'}, {0x9C, 's'},
    {0x9D, 't'}, {0x9E, 'z'}, {0x9F, 'z'}, {0xA5, 'A'}, {0xAA, 'S'}, {0xAF, 'Z'}, {0xB9, 'a'},
    {0xBA, 's'}, {0xBC, 'L'}, {0xBE, 'l'}, {0xBF, 'z'}, {0xC0, 'R'}, {0xC1, 'A'}, {0xC2, 'A'},
    {0xC3, 'A'}, {0xC4, 'A'}, {0xC5, 'L'}, {0xC6, 'C'}, {0xC7, 'C'}, {0xC8, 'C'}, {0xC9, 'E'},
    {0xCA, 'E'}, {0xCB, 'E'}, {0xCC, 'E'}, {0xCD, 'I'}, {0xCE, 'I'}, {0xCF, 'D'}, {0xD1, 'N'},
    {0xD2, 'N'}, {0xD3, 'O'}, {0xD4, 'O'}, {0xD5, 'O'}, {0xD6, 'O'}, {0xD8, 'R'}, {0xD9, 'U'},
    {0xDA, 'U'}, {0xDB, 'U'}, {0xDC, 'U'}, {0xDD, 'Y'}, {0xDE, 'T'}, {0xE0, 'r'}, {0xE1, 'a'},
    {0xE2, 'a'}, {0xE3, 'a'}, {0xE4, 'a'}, {0xE5, 'l'}, {0xE6, 'c'}, {0xE7, 'c'}, {0xE8, 'c'},
    {0xE9, 'e'}, {0xEA, 'e'}, {0xEB, 'e'}, {0xEC, 'e'}, {0xED, 'i'}, {0xEE, 'i'}, {0xEF, 'd'},
    {0xF1, 'n'}, {0xF2, 'n'}, {0xF3, 'o'}, {0xF4, 'o'}, {0xF5, 'o'}, {0xF6, 'o'}, {0xF8, 'r'},
    {0xF9, 'u'}, {0xFA, 'u'}, {0xFB, 'u'}, {0xFC, 'u'}, {0xFD, 'y'}, {0xFE, 't'},
};

constexpr TFoldTable MakeDiacriticsFold() {
  TFoldTable table = Identity();
  for (const auto& pair : kBareLetters) table[pair[0]] = pair[1];
  return table;
}

constexpr TFoldTable Compose(const TFoldTable& first, const TFoldTable& second) {
  TFoldTable table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = second[first[b]];
  return table;
}

constexpr TFoldTable kExact = Identity();
constexpr TFoldTable kCase = MakeCaseFold();
constexpr TFoldTable kDiacritics = MakeDiacriticsFold();
constexpr TFoldTable kBoth = Compose(kDiacritics, kCase);

}  // namespace

const TFoldTable& FoldTable(TSearchOptions options) noexcept {
  if (options.MatchCase) return options.MatchDiacritics ? kExact : kDiacritics;
  return options.MatchDiacritics ? kCase : kBoth;
}

}  // namespace folion
