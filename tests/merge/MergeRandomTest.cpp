// Random edit sequences on two copies of a random outline, merged: nothing of
// either side may be lost, and a side merged with itself or with the base is
// that side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "MergeTestSupport.h"
#include "OutlineMerge.h"

namespace folion::test {
namespace {

// Every name and every line is a token used once, so a token says where it
// came from.
class Model {
 public:
  explicit Model(std::uint32_t seed) : random_(seed) {}

  OutlineSpec RandomOutline() {
    OutlineSpec outline;
    for (int g = Below(4); g >= 0; --g) {
      GroupSpec group{Token("g"), {}, RandomText(2), static_cast<std::uint8_t>(Below(3))};
      for (int i = Below(5); i > 0; --i) group.pages.push_back({Token("p"), RandomText(6)});
      outline.push_back(group);
    }
    return outline;
  }

  void RandomEdits(OutlineSpec& o) {
    for (int n = 1 + Below(6); n > 0; --n) RandomEdit(o);
  }

 private:
  std::mt19937 random_;
  int next_ = 0;

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Token(const char* kind) { return kind + std::to_string(next_++); }
  std::string RandomText(int maxLines) {
    std::string text;
    for (int i = Below(maxLines + 1); i > 0; --i) text += Token("l") + "\r\n";
    return text;
  }
  std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  void EditText(std::string& text) {
    std::vector<std::string> lines = LinesOf(text);
    const int at = Below(static_cast<int>(lines.size()) + 1);
    switch (Below(3)) {
      case 0:
        lines.insert(lines.begin() + at, Token("l"));
        break;
      case 1:
        if (at < static_cast<int>(lines.size())) lines.erase(lines.begin() + at);
        break;
      default:
        if (at < static_cast<int>(lines.size())) lines[static_cast<std::size_t>(at)] = Token("l");
        break;
    }
    text.clear();
    for (const std::string& line : lines) text += line + "\r\n";
  }
  void RandomEdit(OutlineSpec& o) {
    const int kind = Below(10);
    if (o.empty() || kind == 0) {
      o.insert(o.begin() + Below(static_cast<int>(o.size()) + 1), {Token("g"), {}, RandomText(2)});
      return;
    }
    GroupSpec& group = o[static_cast<std::size_t>(Below(static_cast<int>(o.size())))];
    const int pages = static_cast<int>(group.pages.size());
    PageSpec* page = pages > 0 ? &group.pages[static_cast<std::size_t>(Below(pages))] : nullptr;
    switch (kind) {
      case 1:
        o.erase(o.begin() + (&group - o.data()));
        break;
      case 2:
        group.name = Token("g");
        break;
      case 3:
        group.tag = static_cast<std::uint8_t>(Below(8));
        break;
      case 4:
        group.pages.insert(group.pages.begin() + Below(pages + 1), {Token("p"), RandomText(4)});
        break;
      case 5:
        if (page) group.pages.erase(group.pages.begin() + (page - group.pages.data()));
        break;
      case 6:
        if (page) page->name = Token("p");
        break;
      case 7: {  // move a page, maybe to another group
        if (!page) break;
        const PageSpec moved = *page;
        group.pages.erase(group.pages.begin() + (page - group.pages.data()));
        GroupSpec& to = o[static_cast<std::size_t>(Below(static_cast<int>(o.size())))];
        to.pages.insert(to.pages.begin() + Below(static_cast<int>(to.pages.size()) + 1), moved);
        break;
      }
      case 8: {  // move a group
        const GroupSpec moved = group;
        o.erase(o.begin() + (&group - o.data()));
        o.insert(o.begin() + Below(static_cast<int>(o.size()) + 1), moved);
        break;
      }
      default:
        EditText(page && Below(4) > 0 ? page->text : group.text);
        break;
    }
  }
};

// Every token of an outline: names and the lines of texts (marker lines,
// which hold spaces, are no tokens).
std::multiset<std::string> Tokens(const TFLDGroups& groups) {
  std::multiset<std::string> tokens;
  const auto addText = [&](const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(' ') == std::string::npos) tokens.insert(line);
      at = end + 1;
    }
  };
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    tokens.insert(group.Name);
    addText(group.Text);
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      tokens.insert(group.Items.Get(i).Name);
      addText(group.Items.Get(i).Text);
    }
  }
  return tokens;
}

TEST(OutlineMergeRandomTest, NothingEitherSideHoldsIsLost) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model(seed);
    const OutlineSpec baseSpec = model.RandomOutline();
    OutlineSpec oursSpec = baseSpec;
    OutlineSpec theirsSpec = baseSpec;
    model.RandomEdits(oursSpec);
    model.RandomEdits(theirsSpec);
    TFLDGroups base;
    Fill(base, baseSpec);
    TAppDocument ours;
    Fill(ours, oursSpec);
    TFLDGroups theirs;
    Fill(theirs, theirsSpec);

    const TMergedOutline merged = MergeOutlines(&base, ours, theirs);
    const std::multiset<std::string> inBase = Tokens(base);
    const std::multiset<std::string> inOurs = Tokens(ours.Groups);
    const std::multiset<std::string> inTheirs = Tokens(theirs);
    const std::multiset<std::string> inResult = Tokens(merged.Groups);
    // A token of one side is in the result unless the other side deleted it.
    for (const auto& [side, other] : {std::pair{&inOurs, &inTheirs}, std::pair{&inTheirs, &inOurs}})
      for (const std::string& token : *side) {
        const bool deletedByOther = inBase.count(token) > 0 && other->count(token) == 0;
        EXPECT_TRUE(inResult.count(token) > 0 || deletedByOther) << token;
      }
    // Nothing is made up, and what both sides deleted stays deleted.
    for (const std::string& token : inResult) {
      EXPECT_TRUE(inOurs.count(token) > 0 || inTheirs.count(token) > 0) << token;
    }
    for (const std::string& token : inBase) {
      if (inOurs.count(token) == 0 && inTheirs.count(token) == 0) {
        EXPECT_EQ(inResult.count(token), 0U) << token;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(OutlineMergeRandomTest, ASideMergedWithItselfOrTheBaseIsThatSide) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model(seed);
    const OutlineSpec baseSpec = model.RandomOutline();
    OutlineSpec changedSpec = baseSpec;
    model.RandomEdits(changedSpec);
    TFLDGroups base;
    Fill(base, baseSpec);
    TAppDocument baseDocument;
    Fill(baseDocument, baseSpec);
    TAppDocument changed;
    Fill(changed, changedSpec);
    const std::string expected = Show(changed.Groups);

    for (const auto& [name, merged] :
         {std::pair{"X with itself", MergeOutlines(&base, changed, changed.Groups)},
          std::pair{"ours changed", MergeOutlines(&base, changed, base)},
          std::pair{"theirs changed", MergeOutlines(&base, baseDocument, changed.Groups)},
          std::pair{"X with itself, no base", MergeOutlines(nullptr, changed, changed.Groups)}}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Show(merged.Groups), expected);
      EXPECT_EQ(merged.Conflicts, 0);
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// What a reload shows is the merge with the open document as its own base.
TEST(OutlineMergeRandomTest, TakingTheIncomingIsMergingWithTheCurrentAsBase) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model(seed);
    const OutlineSpec currentSpec = model.RandomOutline();
    OutlineSpec incomingSpec = currentSpec;
    model.RandomEdits(incomingSpec);
    TAppDocument current;
    Fill(current, currentSpec);
    // Some record selected, with a caret.
    current.CurrentGroup = static_cast<std::int32_t>(seed % (currentSpec.size() + 1)) - 1;
    if (current.CurrentGroup >= 0) {
      TFLDGroup& group = current.Groups.Get(current.CurrentGroup);
      current.CurrentItem = static_cast<std::int32_t>(seed % (group.Items.Count() + 1)) - 1;
      if (current.CurrentItem >= 0) group.Items.Get(current.CurrentItem).SelStart = 1;
      group.Expanded = true;
    }
    TFLDGroups incoming;
    Fill(incoming, incomingSpec);
    const std::string expected = Show(incoming);

    const TMergedOutline merged = MergeOutlines(&current.Groups, current, incoming);
    const TMergedOutline taken = TakeIncoming(current, std::move(incoming));
    EXPECT_EQ(Show(taken.Groups), expected);
    EXPECT_EQ(Show(merged.Groups), expected);
    EXPECT_EQ(taken.CurrentGroup, merged.CurrentGroup);
    EXPECT_EQ(taken.CurrentItem, merged.CurrentItem);
    EXPECT_EQ(taken.Merged, merged.Merged);
    for (std::int32_t g = 0; g < taken.Groups.Count(); ++g) {
      EXPECT_EQ(taken.Groups.Get(g).Expanded, merged.Groups.Get(g).Expanded);
      for (std::int32_t i = 0; i < taken.Groups.Get(g).Items.Count(); ++i)
        EXPECT_EQ(taken.Groups.Get(g).Items.Get(i).SelStart,
                  merged.Groups.Get(g).Items.Get(i).SelStart);
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace folion::test
