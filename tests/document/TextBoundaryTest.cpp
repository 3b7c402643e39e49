#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "CodePage1250.h"
#include "TextBoundary.h"
#include "Utf8.h"

namespace folion {
namespace {

std::string Cp(std::string_view utf8) { return Utf8ToCp1250(utf8); }

// UTF-8 to UTF-16 by the core's own decoder, lone surrogates aside.
std::u16string ToUtf16(std::string_view utf8) {
  std::u32string code;
  DecodeUtf8(utf8, code);
  std::u16string out;
  for (const char32_t c : code) {
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

TEST(TextBoundary, EveryStorableCharacterComesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    TTextLoss loss;
    EXPECT_EQ(Utf8ToStored(Cp1250ToUtf8(byte), &loss), byte);
    EXPECT_EQ(Utf16ToStored(Cp1250ToUtf16(byte), &loss), byte);
    EXPECT_TRUE(loss.Empty());
    EXPECT_EQ(StoredByte(Cp1250ToUnicode(static_cast<std::uint8_t>(b))), b);
    all += byte;
  }
  // All of them in one text, runs of ASCII and others, twice over so that
  // the eight-byte steps meet every alignment.
  all += all.substr(3);
  TTextLoss loss;
  EXPECT_EQ(Utf8ToStored(Cp1250ToUtf8(all), &loss), all);
  EXPECT_EQ(Utf16ToStored(Cp1250ToUtf16(all), &loss), all);
  EXPECT_TRUE(loss.Empty());
}

struct TConversionCase {
  const char* name;
  std::string_view input;   // UTF-8
  std::string_view stored;  // UTF-8 of the expected bytes
  std::size_t lost;
  std::u32string sample;
  bool utf8Only = false;  // ill-formed UTF-8 has no UTF-16 form
};

class TextBoundaryConversion : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(TextBoundaryConversion, StoresAndReports) {
  const TConversionCase& c = GetParam();
  TTextLoss fromUtf8;
  EXPECT_EQ(Utf8ToStored(c.input, &fromUtf8), Cp(c.stored));
  EXPECT_EQ(fromUtf8.Count, c.lost);
  EXPECT_EQ(fromUtf8.Sample, c.sample);
  // The window's way in gives the same bytes and the same report.
  if (!c.utf8Only) {
    TTextLoss fromUtf16;
    EXPECT_EQ(Utf16ToStored(ToUtf16(c.input), &fromUtf16), Cp(c.stored));
    EXPECT_EQ(fromUtf16.Count, c.lost);
    EXPECT_EQ(fromUtf16.Sample, c.sample);
  }
}

// Decomposed letters, the nearest forms, and the characters no byte holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoundaryConversion,
    ::testing::Values(
        TConversionCase{"Decomposed", "c\u030Caj a\u0301 U\u030A", "čaj á Ů", 0, U""},
        TConversionCase{"DecomposedCommaBelow", "S\u0326t\u0326", "Şţ", 0, U""},
        TConversionCase{"CommaBelow", "Ștefan ș ț Ș Ț", "Ştefan ş ţ Ş Ţ", 0, U""},
        TConversionCase{"Spaces", "a\u2002b\u2003c\u2009d\u200Ae\u3000f\u205Fg", "a b c d e f g", 0,
                        U""},
        TConversionCase{"NoBreakSpaces", "5\u202Fkm 7\u2007m", "5\u00A0km 7\u00A0m", 0, U""},
        TConversionCase{"Dashes", "\u22125 \u2010a\u2011b \u2012 \u2015", "-5 -a-b \u2013 \u2014",
                        0, U""},
        TConversionCase{"Signs", "1\u20442 a\u2215b a\u2216b 2\u22173 a\u2223b 1\u22362 \u223C",
                        "1/2 a/b a\\b 2*3 a|b 1:2 ~", 0, U""},
        TConversionCase{"Quotes", "don\u02BCt 5\u2032 6\u2033 \u2024", "don\u2019t 5' 6\" .", 0,
                        U""},
        TConversionCase{"FullWidth", "\uFF21\uFF42\uFF11\uFF01\uFF5E", "Ab1!~", 0, U""},
        TConversionCase{"TypedQuestionMark", "Co? ??", "Co? ??", 0, U""},
        TConversionCase{"Emoji", "smajl\u00EDk \U0001F600", "smajlík ?", 1, U"\U0001F600"},
        TConversionCase{"Mixed",
                        "\u0160ipka \u2192 smajl\u00EDk \U0001F600 \u041F\u0440\u0438\u0432\u0435"
                        "\u0442 \u20AC",
                        "Šipka ? smajlík ? ?????? €", 8, U"\u2192\U0001F600\u041F\u0440\u0438"},
        TConversionCase{"RepeatedLossNamedOnce", "\u65E5\u65E5\u672C", "???", 3, U"\u65E5\u672C"},
        TConversionCase{"LatinOutsideThePage", "Jos\u00E9 \u00D1and\u00FA", "José ?andú", 1,
                        U"\u00D1"},
        // à composes first, and the code page has no à: one character lost.
        TConversionCase{"ComposedButNotStorable", "a\u0300", "?", 1, U"\u00E0"},
        TConversionCase{"MarkWithoutLetter", "\u0301x", "?x", 1, U"\u0301"},
        TConversionCase{"MarkTooMany", "a\u0301\u0301", "á?", 1, U"\u0301"},
        TConversionCase{"IllFormedUtf8", "bad \xC3", "bad ?", 1, U"\uFFFD", true},
        TConversionCase{"EncodedSurrogate", "\xED\xA0\x80!",
                        "???"
                        "!",
                        3, U"\uFFFD", true}),
    [](const ::testing::TestParamInfo<TConversionCase>& info) { return info.param.name; });

// The plain runs are taken in long steps; a mark must still reach the letter
// before it wherever the step ends.
TEST(TextBoundary, AMarkComposesWithTheLetterBeforeItAtEveryOffset) {
  const struct {
    std::string_view piece;  // UTF-8
    std::string_view stored;
    std::size_t lost;
  } pieces[] = {
      {"c\u030C", "č", 0},
      {"\u00E1\u0301", "á?", 1},  // a two-byte letter, then a mark that does not compose
      {"S\u0326", "Ş", 0},
      {"a\u0328\u0301", "ą?", 1},
  };
  for (const auto& p : pieces) {
    for (std::size_t before = 0; before < 20; ++before) {
      for (const std::string_view filler : {"x", "ž"}) {
        std::string prefix;
        for (std::size_t k = 0; k < before; ++k) prefix += filler;
        const std::string text = prefix + std::string(p.piece) + prefix;
        SCOPED_TRACE(text);
        TTextLoss fromUtf8, fromUtf16;
        const std::string expected = Cp(prefix) + Cp(p.stored) + Cp(prefix);
        EXPECT_EQ(Utf8ToStored(text, &fromUtf8), expected);
        EXPECT_EQ(Utf16ToStored(ToUtf16(text), &fromUtf16), expected);
        EXPECT_EQ(fromUtf8.Count, p.lost);
        EXPECT_EQ(fromUtf16.Count, p.lost);
      }
    }
  }
}

TEST(TextBoundary, LoneSurrogatesAreLost) {
  struct TCase {
    std::u16string input;
    std::string stored;
    std::size_t lost;
    std::u32string sample;
  };
  const TCase cases[] = {
      {u"a\xD800"
       u"b",
       "a?b", 1, U"\xD800"},
      {u"\xDC00", "?", 1, U"\xDC00"},
      {u"\xDE00\xD83D", "??", 2, U"\xDE00\xD83D"},  // a pair the wrong way round
      {u"x\xD83D", "x?", 1, U"\xD83D"},             // cut off at the end
      {u"\xD83D\xDE00", "?", 1, U"\U0001F600"},     // a pair is one character
  };
  for (const TCase& c : cases) {
    TTextLoss loss;
    EXPECT_EQ(Utf16ToStored(c.input, &loss), c.stored);
    EXPECT_EQ(loss.Count, c.lost);
    EXPECT_EQ(loss.Sample, c.sample);
  }
}

TEST(TextBoundary, TheSampleKeepsTheFirstFewDistinctCharacters) {
  TTextLoss loss;
  Utf8ToStored("\u0430\u0431\u0430\u0432\u0433\u0434\u0435\u0436", &loss);
  EXPECT_EQ(loss.Count, 8U);
  EXPECT_EQ(loss.Sample, U"\u0430\u0431\u0432\u0433\u0434");
  EXPECT_TRUE(loss.More);
  TTextLoss five;
  Utf8ToStored("\u0430\u0431\u0430\u0432\u0433\u0434\u0434", &five);
  EXPECT_FALSE(five.More);

  // A second conversion adds to the first.
  TTextLoss more;
  Utf8ToStored("\U0001F600", &more);
  TTextLoss merged;
  Utf8ToStored("\u0430", &merged);
  merged.Merge(more);
  merged.Merge(more);
  EXPECT_EQ(merged.Count, 3U);
  EXPECT_EQ(merged.Sample, U"\u0430\U0001F600");
  EXPECT_FALSE(merged.More);
  merged.Merge(loss);  // five more distinct: one of them beyond the sample
  EXPECT_EQ(merged.Sample, U"\u0430\U0001F600\u0431\u0432\u0433");
  EXPECT_TRUE(merged.More);
}

TEST(TextBoundary, DescribesLostCharactersForMessages) {
  struct TCase {
    std::u32string sample;
    std::string text;
  };
  const TCase cases[] = {
      {U"\U0001F600\u041F", "\U0001F600 (U+1F600), \u041F (U+041F)"},
      {U"\xD800", "U+D800"},
      {U"\uFFFD", "U+FFFD"},
      {U"\x1B", "U+001B"},
      {U"\u0301", "\u25CC\u0301 (U+0301)"},
      {U"", ""},
  };
  for (const TCase& c : cases) {
    TTextLoss loss;
    loss.Sample = c.sample;
    EXPECT_EQ(DescribeLostCharacters(loss), c.text);
  }
}

TEST(TextBoundary, CountsCharactersInCzech) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0 znaků"}, {1, "1 znak"},  {2, "2 znaky"},
      {4, "4 znaky"}, {5, "5 znaků"}, {22, "22 znaků"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(CountOfCharacters(count), text);
}

// A console writer keeps back the start of a character cut off at the end of
// a piece, and nothing else.
TEST(TextBoundary, TheIncompleteTailOfUtf8IsTheStartOfACutCharacter) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"", 0},
      {"abc", 0},
      {"\xC5", 1},              // Š cut after its lead byte
      {"a\xC5\xA0", 0},         // Š whole
      {"\xE2\x82", 2},          // € cut after two of three
      {"\xE2\x82\xAC", 0},      // € whole
      {"\xF0\x9F\x98", 3},      // 😀 cut after three of four
      {"\xF0\x9F\x98\x80", 0},  // 😀 whole
      {"\x80\x80", 0},          // continuation bytes without a lead
      {"\xFF", 0},              // never a lead byte
      {"\xC5\xA0\xC5", 1},
  };
  for (const auto& [text, tail] : cases) EXPECT_EQ(IncompleteUtf8Tail(text), tail) << text.size();
}

TEST(TextBoundary, DecodeUtf8TellsIllFormedInput) {
  std::u32string out;
  EXPECT_TRUE(DecodeUtf8("\u010Dau \U0001F600", out));
  EXPECT_EQ(out, U"\u010Dau \U0001F600");
  for (const std::string_view bad :
       {"\xC3", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    out.clear();
    EXPECT_FALSE(DecodeUtf8(bad, out)) << bad;
  }
}

// The shared encoder and decoder at each end of each sequence length.
TEST(TextBoundary, Utf8EncoderAndDecoderAgreeAtEveryLengthBoundary) {
  const struct {
    char32_t Code;
    std::string_view Bytes;
  } cases[] = {
      {0x00, std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string encoded;
    AppendUtf8(encoded, c.Code);
    EXPECT_EQ(encoded, c.Bytes) << std::hex << static_cast<std::uint32_t>(c.Code);
    char32_t decoded = 0;
    bool valid = false;
    const std::size_t length = DecodeUtf8At(reinterpret_cast<const unsigned char*>(c.Bytes.data()),
                                            c.Bytes.size(), decoded, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(length, c.Bytes.size());
    EXPECT_EQ(decoded, c.Code);
  }
}

}  // namespace
}  // namespace folion
