#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage1250.h"
#include "TextSearch.h"

namespace folion {
namespace {

using namespace std::string_literals;

// The first flag asks for case to match, the second for diacritics.
constexpr TSearchOptions kIgnoreBoth{false, false};
constexpr TSearchOptions kMatchCase{true, false};
constexpr TSearchOptions kMatchDiacritics{false, true};
constexpr TSearchOptions kExact{true, true};
constexpr TSearchOptions kAllOptions[] = {kIgnoreBoth, kMatchCase, kMatchDiacritics, kExact};

// The literals here are UTF-8, while the search works on one byte per character, so offsets in the
// converted text count characters.
std::string Cp(std::string_view utf8) { return Utf8ToCp1250(utf8); }

// Going on from the end of a hit keeps hits from overlapping. An empty pattern must find nothing,
// or this step of zero would never end.
std::vector<std::size_t> AllHits(const TMatcher& matcher, std::string_view text) {
  std::vector<std::size_t> hits;
  for (std::size_t at = matcher.Find(text); at != TMatcher::npos;
       at = matcher.Find(text, at + matcher.Size()))
    hits.push_back(at);
  return hits;
}

TEST(Matcher, FoldsCaseAndDiacriticsAsAsked) {
  struct TCase {
    const char* pattern;
    const char* text;
    TSearchOptions options;
    std::vector<std::size_t> hits;
  };
  // The offsets hold after conversion: in the case with hits 6 and 16, the first word takes 7
  // bytes and the text between the words 3. In UTF-8 the accented letters would push the second
  // hit further on.
  const TCase cases[] = {
      {"cervena", "Je to Červená karkulka", kIgnoreBoth, {6}},
      {"cervena", "Je to Červená karkulka", kMatchCase, {}},
      {"cervena", "Je to Červená karkulka", kMatchDiacritics, {}},
      {"červená", "Je to Červená karkulka", kMatchDiacritics, {6}},
      {"Červená", "Je to Červená a červená", kExact, {6}},
      {"ČERVENÁ", "Je to Červená a červená", kIgnoreBoth, {6, 16}},
      {"zlutoucky", "Příliš žluťoučký kůň", kIgnoreBoth, {7}},
      {"ŽLUŤOUČKÝ", "Příliš žluťoučký kůň", kMatchDiacritics, {7}},
      {"kun", "Příliš žluťoučký kůň", kMatchCase, {17}},
      {"Kůň", "Příliš žluťoučký kůň", kMatchCase, {}},
      // A stroke is part of the letter, not a mark on it.
      {"lodz", "Łódź", kIgnoreBoth, {}},
      {"łodz", "Łódź", kIgnoreBoth, {0}},
      // Hits do not overlap.
      {"aa", "aaaaa", kIgnoreBoth, {0, 2}},
      {"x", "", kIgnoreBoth, {}},
      {"", "anything", kIgnoreBoth, {}},
      {"longer than the text", "short", kIgnoreBoth, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " in " << c.text);
    const TMatcher matcher(Cp(c.pattern), c.options);
    EXPECT_EQ(AllHits(matcher, Cp(c.text)), c.hits);
    // Count has to agree with walking through the hits one by one, including the cases without
    // overlap.
    EXPECT_EQ(matcher.Count(Cp(c.text)), c.hits.size());
  }
}

// Every start, every tail length and every pattern length, against a plain
// byte-by-byte comparison through the same table: each way of scanning must
// miss nothing and invent nothing at any alignment.
class MatcherScan : public testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { SetSearchVectorLimit(GetParam()); }
  // The limit outlives the matcher it was set for, so it goes back to 32 whatever the parameter
  // was, and later tests do not inherit 16 or 0.
  void TearDown() override { SetSearchVectorLimit(32); }
};

INSTANTIATE_TEST_SUITE_P(EveryWidth, MatcherScan, testing::Values(32u, 16u, 0u));

TEST_P(MatcherScan, FindsWhatAPlainComparisonFinds) {
  // A fixed seed gives every width the same texts and patterns, and lets a failing round be
  // repeated.
  std::minstd_rand random(7);
  // The letters are variants of one another, so near misses are common. The s suffix keeps the
  // zero byte, at which a plain literal would end, and the byte FF is added after the conversion
  // because it is not valid UTF-8.
  const std::string alphabet = Cp("aAáÁbcČčeEěéÉ ") + "\r\n\xFF\x00"s;
  for (int round = 0; round < 400; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 200)(random), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 6)(random);
    // Half the patterns are taken from the text, so that hits occur.
    std::string pattern(length, ' ');
    // The length is checked first because the subtraction below is unsigned. The + 1 allows the
    // last possible start: a text of 10 and a pattern of 4 give starts 0 to 6.
    if (round % 2 == 0 && text.size() >= length) {
      pattern = text.substr(random() % (text.size() - length + 1), length);
    } else {
      for (char& c : pattern) c = alphabet[random() % alphabet.size()];
    }

    for (const TSearchOptions options : kAllOptions) {
      const TFoldTable& fold = FoldTable(options);
      const TMatcher matcher(pattern, options);
      // Starts run to one past the end of the text, where nothing may be found. The step varies
      // from 1 to 5 with the round, so some rounds try every start and others cover fewer.
      for (std::size_t from = 0; from <= text.size() + 1; from += 1 + round % 5) {
        std::size_t expected = TMatcher::npos;
        // Adding the length to i, not subtracting it from the size, keeps the bound right for a
        // text shorter than the pattern.
        for (std::size_t i = from; expected == TMatcher::npos && i + length <= text.size(); ++i) {
          bool equal = true;
          // The bytes are cast to unsigned before they index the table, since a signed char would
          // turn FF into -1.
          for (std::size_t j = 0; j < length && equal; ++j)
            equal = fold[static_cast<std::uint8_t>(text[i + j])] ==
                    fold[static_cast<std::uint8_t>(pattern[j])];
          if (equal) expected = i;
        }
        ASSERT_EQ(matcher.Find(text, from), expected) << "round " << round << " from " << from;
      }
    }
  }
}

// The offset limits where a hit starts, not where it ends: with 1 the hit at 0 still counts
// although it reaches to 2, and with 0 nothing is left. Hits lie at 0, 3, 6 and 9.
TEST(Matcher, FindLastLooksBeforeTheGivenOffset) {
  const std::string text = Cp("ab Ab áb ab");
  const TMatcher matcher(Cp("ab"), kIgnoreBoth);
  EXPECT_EQ(matcher.FindLast(text), 9u);
  EXPECT_EQ(matcher.FindLast(text, 9), 6u);
  EXPECT_EQ(matcher.FindLast(text, 4), 3u);
  EXPECT_EQ(matcher.FindLast(text, 1), 0u);
  EXPECT_EQ(matcher.FindLast(text, 0), TMatcher::npos);
  // The exact matcher passes over the hits at 6 and 3, which differ in a mark and in case, and
  // reaches 0.
  EXPECT_EQ(TMatcher(Cp("ab"), kExact).FindLast(text, 9), 0u);
}

TEST(Matcher, ReplaceAllPutsTheReplacementInEveryHit) {
  std::size_t count = 0;
  // The replacement goes in byte for byte, without conversion. It is UTF-8 here, and everything
  // else in the result is ASCII, so the result can be compared with a plain literal.
  EXPECT_EQ(ReplaceAll(Cp("Červená, cervena, CERVENÁ"), TMatcher(Cp("červená"), kIgnoreBoth),
                       "modrá", &count),
            "modrá, modrá, modrá");
  EXPECT_EQ(count, 3u);
  // What was put in is not searched again, or the two letters left would be replaced once more.
  EXPECT_EQ(ReplaceAll("aaaa", TMatcher("aa", kExact), "a", &count), "aa");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ReplaceAll("no hit", TMatcher("zzz", kExact), "a", &count), "no hit");
  // The count is set on every call: the 2 from the call before must not remain.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ReplaceAll("anything", TMatcher("", kExact), "a", &count), "anything");
  EXPECT_EQ(count, 0u);
}

TEST(Pattern, TakesOnlyWhatTheCodePageHolds) {
  EXPECT_EQ(PatternFromUtf8("Žluťoučký?"), std::optional<std::string>(Cp("Žluťoučký?")));
  // An empty pattern is a valid answer and differs from nullopt, which means that the text cannot
  // be written in the code page.
  EXPECT_EQ(PatternFromUtf8(""), std::optional<std::string>(""));
  EXPECT_EQ(PatternFromUtf8("日本"), std::nullopt);
  EXPECT_EQ(PatternFromUtf8("emoji \xF0\x9F\x98\x80"), std::nullopt);
  // A sequence cut off after its first byte is refused, not shortened to the part that can be
  // read.
  EXPECT_EQ(PatternFromUtf8("bad \xC3"), std::nullopt);
}

TEST(Lines, EveryKindOfBreakEndsALine) {
  struct TCase {
    const char* name;
    std::string text;
  };
  const TCase cases[] = {
      {"CR LF", "one\r\ntwo hit\r\n\r\nhit four"},
      {"LF", "one\ntwo hit\n\nhit four"},
      {"CR", "one\rtwo hit\r\rhit four"},
      {"mixed", "one\r\ntwo hit\n\rhit four"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TMatcher matcher("hit", kIgnoreBoth);
    const std::vector<std::size_t> hits = AllHits(matcher, c.text);
    ASSERT_EQ(hits.size(), 2u);
    const TLine second = LineAt(c.text, hits[0]);
    EXPECT_EQ(second.Number, 2u);
    // End lies before the break, so the line's text carries no CR or LF.
    EXPECT_EQ(c.text.substr(second.Start, second.End - second.Start), "two hit");
    const TLine fourth = LineAt(c.text, hits[1]);
    EXPECT_EQ(fourth.Number, 4u);
    EXPECT_EQ(c.text.substr(fourth.Start, fourth.End - fourth.Start), "hit four");
  }
  // A break at the very end, and a lone CR there.
  EXPECT_EQ(LineAt("a\r", 2).Number, 2u);
  EXPECT_EQ(LineAt("a\r\n", 3).Number, 2u);
  // Even an empty text has a line, which starts and ends at 0.
  EXPECT_EQ(LineAt("", 0).End, 0u);
}

// The cursor reads each line once for hits in rising order; its lines must
// be those found from the top of the text.
TEST(Lines, ACursorGivesEachHitItsLineFromTheOneBefore) {
  struct TWant {
    std::size_t offset;
    std::uint32_t number;
    std::string line;
  };
  struct TCase {
    const char* name;
    std::string text;
    std::vector<TWant> want;
  };
  const TCase cases[] = {
      {"CR LF", "ab x\r\nx cd\r\n\r\nx", {{3, 1, "ab x"}, {6, 2, "x cd"}, {14, 4, "x"}}},
      {"LF", "ab x\nx cd\n\nx", {{3, 1, "ab x"}, {5, 2, "x cd"}, {11, 4, "x"}}},
      {"CR", "ab x\rx cd\r\rx", {{3, 1, "ab x"}, {5, 2, "x cd"}, {11, 4, "x"}}},
      {"hits on one line", "a\nx x x\nb", {{2, 2, "x x x"}, {4, 2, "x x x"}, {6, 2, "x x x"}}},
      // A hit on the break itself and past the end stay on the line before.
      {"hits at line ends",
       "x\r\nyx\rzx",
       {{0, 1, "x"},
        {1, 1, "x"},
        {2, 1, "x"},
        {4, 2, "yx"},
        {5, 2, "yx"},
        {7, 3, "zx"},
        {8, 3, "zx"},
        {99, 3, "zx"}}},
      {"a break at the very end", "x\r", {{0, 1, "x"}, {2, 2, ""}}},
      {"empty", "", {{0, 1, ""}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // One cursor serves all the offsets of a case, so each answer builds on where the previous one
    // left it.
    TLineCursor cursor(c.text);
    for (const TWant& want : c.want) {
      SCOPED_TRACE(want.offset);
      const TLine line = cursor.At(want.offset);
      EXPECT_EQ(line.Number, want.number);
      EXPECT_EQ(c.text.substr(line.Start, line.End - line.Start), want.line);
      // LineAt keeps no state between calls and so checks the cursor independently.
      const TLine fromTop = LineAt(c.text, want.offset);
      EXPECT_EQ(fromTop.Number, want.number);
      EXPECT_EQ(fromTop.Start, line.Start);
    }
  }
  // Asked for an earlier line, the cursor starts again.
  const std::string text = "a\nb\nc";
  TLineCursor cursor(text);
  EXPECT_EQ(cursor.At(4).Number, 3u);
  // Offset 2 lies before the line just read, so the number must fall from 3 to 2 and not go on
  // counting.
  EXPECT_EQ(cursor.At(2).Number, 2u);
  EXPECT_EQ(cursor.At(0).End, 1u);
}

// A small notebook with hits in every kind of field.
class NotebookTest : public testing::Test {
 protected:
  // Two groups, the first with two pages and the second with one. The texts mix kinds of break, so
  // that line numbers and offsets are tested together.
  void SetUp() override {
    Add("Červené", Cp("skupina\r\nčervená"), {{"Strana", "nic"}, {"Cervena", "a\rb\ncervena"}});
    Add("Modré", "", {{"Jiná", Cp("x\r\ny\r\nz ČERVENÁ červená")}});
  }
  // Names are given in UTF-8 and converted here; texts are stored as they come, so the caller
  // converts those with letters outside ASCII.
  void Add(std::string_view name, std::string text,
           std::vector<std::pair<std::string, std::string>> pages) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = Cp(name);
    group->Text = std::move(text);
    for (auto& [pageName, pageText] : pages) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = Cp(pageName);
      item->Text = std::move(pageText);
      group->Items.Add(std::move(item));
    }
    groups.Add(std::move(group));
  }
  TFLDGroups groups;
};

TEST_F(NotebookTest, FindsNamesAndTextsInTreeOrderWithTheirLines) {
  const std::vector<TSearchHit> expected = {
      {0, -1, sfName, 1, 0}, {0, -1, sfText, 2, 9}, {0, 1, sfName, 1, 0},
      {0, 1, sfText, 3, 4},  {1, 0, sfText, 3, 8},  {1, 0, sfText, 3, 16},
  };
  EXPECT_EQ(FindInNotebook(groups, Cp("červen"), kIgnoreBoth), expected);
  EXPECT_EQ(FindInNotebook(groups, Cp("Červen"), kExact).size(), 1u);
  EXPECT_TRUE(FindInNotebook(groups, "", kIgnoreBoth).empty());
  EXPECT_EQ(FieldOf(groups, {0, 1}, sfText), "a\rb\ncervena");
  EXPECT_EQ(FieldOf(groups, {0, 2}, sfText), "");
  EXPECT_EQ(FieldOf(groups, {2, -1}, sfName), "");
}

TEST_F(NotebookTest, StepsGiveTheSameHitsAsOneSearch) {
  const std::vector<TSearchHit> whole = FindInNotebook(groups, "e", kIgnoreBoth);
  for (const std::size_t budget :
       {std::size_t{0}, std::size_t{1}, std::size_t{10}, std::size_t{1000}}) {
    SCOPED_TRACE(budget);
    TNotebookSearch search(groups, "e", kIgnoreBoth);
    std::vector<TSearchHit> hits;
    // Starts at 1 because the step that finishes the search returns false and is not counted by
    // the loop.
    int steps = 1;
    while (search.Step(hits, budget)) ++steps;
    EXPECT_TRUE(search.Finished());
    EXPECT_EQ(hits, whole);
    // Budget 0 still reads one field a step: 2 groups and 3 pages, two fields each.
    if (budget == 0) {
      // Five records with two fields each make 10, so the step that reads the last field already
      // reports the end, with no extra empty step.
      EXPECT_EQ(steps, 10);
    }
    // Stepping a finished search is allowed and goes on returning false.
    EXPECT_FALSE(search.Step(hits, budget));
  }
}

TEST_F(NotebookTest, ASearchInStepsSurvivesRecordsDeletedBetweenSteps) {
  TNotebookSearch search(groups, "i", kIgnoreBoth);
  std::vector<TSearchHit> hits;
  for (int i = 0; i < 3; ++i) search.Step(hits, 0);  // up to the text of page 0
  // Both deletions lie ahead of the search, which has read the first group's name and text and the
  // name of its first page. It has to look at the counts again as it goes, not rely on those from
  // its start.
  groups.Get(0).Items.Delete(1);
  groups.Delete(1);
  // Hits found before the edit are the owner's to drop; the later ones must
  // all lie in records that exist.
  const std::size_t before = hits.size();
  // The remaining steps run to the end. Of the fields still unread, the deleted page name Jiná
  // would also have matched, so one more hit shows that it was not visited.
  while (search.Step(hits, 0)) {
  }
  ASSERT_EQ(hits.size(), before + 1);  // "nic"
  for (std::size_t i = before; i < hits.size(); ++i) {
    const TSearchHit& hit = hits[i];
    ASSERT_LT(hit.Group, groups.Count());
    ASSERT_LT(hit.Item, groups.Get(hit.Group).Items.Count());
  }
}

}  // namespace
}  // namespace folion
