#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "CodePage1250.h"
#include "SearchPattern.h"
#include "TextSearch.h"

namespace folion {
namespace {

constexpr TSearchOptions kIgnoreBoth{false, false};
constexpr TSearchOptions kMatchCase{true, false};
constexpr TSearchOptions kMatchDiacritics{false, true};
constexpr TSearchOptions kExact{true, true};

struct TPatternCase {
  const char* name;
  std::string_view pattern;  // UTF-8, as typed
  TSearchOptions options;
  TPatternState state;
  std::string_view bytes;     // UTF-8 of the code page's bytes (psReady)
  std::u32string unstorable;  // psNeverFound
  std::string_view text;      // a text the pattern must find (psReady), UTF-8
};

class SearchPatternCases : public ::testing::TestWithParam<TPatternCase> {};

TEST_P(SearchPatternCases, PreparesAsADocumentHoldsText) {
  const TPatternCase& c = GetParam();
  const TSearchPattern pattern = PrepareSearchPattern(c.pattern, c.options);
  EXPECT_EQ(pattern.State, c.state);
  EXPECT_EQ(pattern.Unstorable.Sample, c.unstorable);
  if (c.state != psReady) {
    EXPECT_TRUE(pattern.Bytes.empty());
    EXPECT_EQ(PatternFromUtf8(c.pattern, c.options), std::nullopt);
    return;
  }
  EXPECT_EQ(pattern.Bytes, Utf8ToCp1250(c.bytes));
  const std::string text = Utf8ToCp1250(c.text);
  EXPECT_NE(TMatcher(pattern.Bytes, c.options).Find(text), TMatcher::npos) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPatternCases,
    ::testing::Values(
        // Composition and the nearest forms, whatever the options.
        TPatternCase{"Decomposed", "c\u030Caj", kExact, psReady, "čaj", U"", "Hrnek čaje"},
        TPatternCase{"DecomposedIgnoringBoth", "C\u030CAJ", kIgnoreBoth, psReady, "ČAJ", U"",
                     "bez cukru, caj"},
        TPatternCase{"CommaBelow", "Ștefan", kExact, psReady, "Ştefan", U"", "pan Ştefan"},
        TPatternCase{"CommaBelowIgnoringDiacritics", "Ștefan", kIgnoreBoth, psReady, "Ştefan", U"",
                     "STEFAN"},
        TPatternCase{"NoBreakSpace", "5\u202Fkm", kExact, psReady, "5\u00A0km", U"",
                     "do 5\u00A0km"},
        // Letters outside the code page with diacritics ignored.
        TPatternCase{"Tilde", "señor", kIgnoreBoth, psReady, "senor", U"", "Senor Lopez"},
        TPatternCase{"TildeMatchingCase", "Señor", kMatchCase, psReady, "Senor", U"", "Senor"},
        TPatternCase{"TildeDecomposed", "sen\u0303or", kIgnoreBoth, psReady, "senor", U"", "senor"},
        TPatternCase{"Vietnamese", "Việt", kIgnoreBoth, psReady, "Viet", U"", "viet"},
        TPatternCase{"CapitalSharpS", "STRAẞE", kIgnoreBoth, psReady, "STRAssE", U"", "Strasse"},
        TPatternCase{"CapitalSharpSAsTheCodePageLetter", "STRAẞE", kMatchDiacritics, psReady,
                     "STRAßE", U"", "Straße"},
        TPatternCase{"MarkLeftOverDropped", "q\u0301", kIgnoreBoth, psReady, "q", U"", "Q"},
        // Nothing a document can hold.
        TPatternCase{"TildeWithDiacritics", "señor", kMatchDiacritics, psNeverFound, "", U"ñ", ""},
        TPatternCase{"CapitalSharpSExact", "ẞ", kExact, psNeverFound, "", U"ẞ", ""},
        TPatternCase{"Emoji", "smajlík 😀", kIgnoreBoth, psNeverFound, "", U"😀", ""},
        TPatternCase{"Cyrillic", "Привет", kIgnoreBoth, psNeverFound, "", U"Приве", ""},
        TPatternCase{"Cjk", "日本", kIgnoreBoth, psNeverFound, "", U"日本", ""},
        TPatternCase{"IllFormed", "bad \xC3", kIgnoreBoth, psIllFormed, "", U"", ""},
        TPatternCase{"EncodedSurrogate", "\xED\xA0\x80", kExact, psIllFormed, "", U"", ""}),
    [](const ::testing::TestParamInfo<TPatternCase>& info) { return info.param.name; });

}  // namespace
}  // namespace folion
