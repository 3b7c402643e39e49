#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ConflictCopies.h"
#include "MergeTestSupport.h"
#include "OutlineMerge.h"

namespace folion::test {
namespace {

// The marker lines, spelt out in Windows-1250 independently of the merge.
const std::string kOurs =
    "<<<<<<< KONFLIKT: na\x9a"
    "e verze";
const std::string kSeparator = "======= jejich verze";
const std::string kEnd = ">>>>>>> konec konfliktu";
const std::string kName =
    "<<<<<<< KONFLIKT: jm\xe9no, na\x9a"
    "e verze";
const std::string kDeletedInOurs =
    "<<<<<<< KONFLIKT: v na\x9a\xed verzi smaz\xe1no, v jejich zm\xecn\xecno";
const std::string kDeletedInTheirs =
    "<<<<<<< KONFLIKT: v jejich verzi smaz\xe1no, v na\x9a\xed zm\xecn\xecno";

std::string L(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

OutlineSpec Base() {
  return {
      {"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
      {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}},
  };
}

using Edit = std::function<void(OutlineSpec&)>;
void Keep(OutlineSpec&) {}

struct Case {
  const char* name;
  Edit ours;
  Edit theirs;
  OutlineSpec expected;
  int conflicts;
  // Without a base the sides are taken as added to an empty outline; an
  // empty base spec is an outline with no groups.
  std::optional<OutlineSpec> base = Base();
};

PageSpec& Page(OutlineSpec& o, int g, int i) { return o[g].pages[i]; }

std::vector<Case> Cases() {
  return {
      {"both sides equal to the base", Keep, Keep, Base(), 0},
      {"both sides made the same edit",
       [](OutlineSpec& o) {
         Page(o, 0, 1).text = L({"x", "y", "z"});
       },
       [](OutlineSpec& o) {
         Page(o, 0, 1).text = L({"x", "y", "z"});
       },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y", "z"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"pages added on each side, in different groups",
       [](OutlineSpec& o) {
         o[0].pages.push_back({"Nova", L({"n"})});
       },
       [](OutlineSpec& o) {
         o[1].pages.insert(o[1].pages.begin(), {"Zahrada", L({"z"})});
       },
       {{"Prace",
         {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}, {"Nova", L({"n"})}}},
        {"Doma", {{"Zahrada", L({"z"})}, {"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"the same page added on both sides is there once",
       [](OutlineSpec& o) {
         o[1].pages.push_back({"Auto", L({"olej"})});
       },
       [](OutlineSpec& o) {
         o[1].pages.push_back({"Auto", L({"olej"})});
       },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}, {"Auto", L({"olej"})}}}},
       0},
      {"a page of one name added with different texts keeps both texts",
       [](OutlineSpec& o) {
         o[1].pages.push_back({"Auto", L({"olej"})});
       },
       [](OutlineSpec& o) {
         o[1].pages.push_back({"Auto", L({"pneu"})});
       },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma",
         {{"Nakup", L({"mleko"})},
          {"Opravy", L({"kohoutek"})},
          {"Auto", L({kOurs, "olej", kSeparator, "pneu", kEnd})}}}},
       1},
      {"a page deleted on one side and untouched on the other goes",
       [](OutlineSpec& o) { o[0].pages.erase(o[0].pages.begin()); },
       Keep,
       {{"Prace", {{"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"a page deleted on both sides goes",
       [](OutlineSpec& o) { o[1].pages.pop_back(); },
       [](OutlineSpec& o) { o[1].pages.pop_back(); },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}}}},
       0},
      {"a page deleted on ours and edited on theirs is kept, marked",
       [](OutlineSpec& o) { o[0].pages.pop_back(); },
       [](OutlineSpec& o) {
         Page(o, 0, 1).text = L({"x", "y2"});
       },
       {{"Prace",
         {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({kDeletedInOurs, "x", "y2"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       1},
      {"a page edited on ours and deleted on theirs is kept, marked",
       [](OutlineSpec& o) {
         Page(o, 1, 0).text = L({"mleko", "chleba"});
       },
       [](OutlineSpec& o) { o[1].pages.erase(o[1].pages.begin()); },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma",
         {{"Nakup", L({kDeletedInTheirs, "mleko", "chleba"})}, {"Opravy", L({"kohoutek"})}}}},
       1},
      {"a group deleted on ours and a page of it edited on theirs: the group stays whole",
       [](OutlineSpec& o) { o.erase(o.begin() + 1); },
       [](OutlineSpec& o) {
         Page(o, 1, 1).text = L({"kohoutek", "dvere"});
       },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma",
         {{"Nakup", L({"mleko"})}, {"Opravy", L({kDeletedInOurs, "kohoutek", "dvere"})}},
         L({kDeletedInOurs})}},
       2},
      {"a group deleted on one side and untouched on the other goes",
       Keep,
       [](OutlineSpec& o) { o.erase(o.begin()); },
       {{"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"a page renamed on ours and edited on theirs is one page",
       [](OutlineSpec& o) { Page(o, 0, 0).name = "Plan 2027"; },
       [](OutlineSpec& o) {
         Page(o, 0, 0).text = L({"a", "b", "C", "d", "e"});
       },
       {{"Prace", {{"Plan 2027", L({"a", "b", "C", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"a page renamed and rewritten in its place, a line kept, is still that page",
       [](OutlineSpec& o) {
         Page(o, 1, 0) = {"Seznam", L({"vejce", "mleko"})};
       },
       [](OutlineSpec& o) {
         Page(o, 1, 0).text = L({"mleko", "sul"});
       },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Seznam", L({"vejce", "mleko", "sul"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"a page replaced by another in its place is a deletion and an addition",
       [](OutlineSpec& o) {
         Page(o, 1, 1) = {"Auto", L({"olej"})};
       },
       [](OutlineSpec& o) { o[1].tag = 3; },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Auto", L({"olej"})}}, "", 3}},
       0},
      {"a page renamed differently on both sides keeps both names",
       [](OutlineSpec& o) { Page(o, 0, 1).name = "Todo"; },
       [](OutlineSpec& o) { Page(o, 0, 1).name = "Ukoly 2027"; },
       {{"Prace",
         {{"Plan", L({"a", "b", "c", "d", "e"})},
          {"Todo", L({kName, "Todo", kSeparator, "Ukoly 2027", kEnd, "x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       1},
      {"a page moved to another group on ours and edited on theirs",
       [](OutlineSpec& o) {
         o[1].pages.push_back(o[0].pages[1]);
         o[0].pages.pop_back();
       },
       [](OutlineSpec& o) {
         Page(o, 0, 1).text = L({"x", "y", "w"});
       },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}}},
        {"Doma",
         {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}, {"Ukoly", L({"x", "y", "w"})}}}},
       0},
      {"pages reordered on theirs, one edited on ours",
       [](OutlineSpec& o) {
         Page(o, 1, 0).text = L({"mleko", "maslo"});
       },
       [](OutlineSpec& o) { std::swap(o[1].pages[0], o[1].pages[1]); },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Opravy", L({"kohoutek"})}, {"Nakup", L({"mleko", "maslo"})}}}},
       0},
      {"groups moved on ours, a group renamed and recoloured on theirs",
       [](OutlineSpec& o) { std::swap(o[0], o[1]); },
       [](OutlineSpec& o) {
         o[0].name = "Kancelar";
         o[0].tag = 5;
       },
       {{"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}},
        {"Kancelar", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}, "", 5}},
       0},
      {"a group recoloured differently on both sides keeps ours' colour",
       [](OutlineSpec& o) { o[0].tag = 1; },
       [](OutlineSpec& o) { o[0].tag = 2; },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}, "", 1},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"different lines of one page edited on each side",
       [](OutlineSpec& o) {
         Page(o, 0, 0).text = L({"A", "b", "c", "d", "e"});
       },
       [](OutlineSpec& o) {
         Page(o, 0, 0).text = L({"a", "b", "c", "d", "E", "f"});
       },
       {{"Prace", {{"Plan", L({"A", "b", "c", "d", "E", "f"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0},
      {"one line edited differently on each side keeps both versions",
       [](OutlineSpec& o) {
         Page(o, 0, 0).text = L({"a", "b", "ours", "d", "e"});
       },
       [](OutlineSpec& o) {
         Page(o, 0, 0).text = L({"a", "b", "theirs", "d", "e"});
       },
       {{"Prace",
         {{"Plan", L({"a", "b", kOurs, "ours", kSeparator, "theirs", kEnd, "d", "e"})},
          {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       1},
      {"a last line without a line break edited on both sides",
       [](OutlineSpec& o) { Page(o, 1, 1).text = "kohoutek\r\nvana"; },
       [](OutlineSpec& o) { Page(o, 1, 1).text = "kohoutek\r\nsprcha"; },
       {{"Prace", {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}}},
        {"Doma",
         {{"Nakup", L({"mleko"})},
          {"Opravy", L({"kohoutek", kOurs, "vana", kSeparator, "sprcha", kEnd})}}}},
       1},
      {"a group's own text merged like a page's",
       [](OutlineSpec& o) {
         o[0].text = L({"uvod", "prace"});
       },
       [](OutlineSpec& o) {
         o[0].text = L({"prace", "konec"});
       },
       {{"Prace",
         {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}},
         L({"uvod", "prace", "konec"})},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}},
       0,
       OutlineSpec{{"Prace",
                    {{"Plan", L({"a", "b", "c", "d", "e"})}, {"Ukoly", L({"x", "y"})}},
                    L({"prace"})},
                   {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}}}}},
      {"an empty base: groups of one name are one group",
       [](OutlineSpec& o) {
         o = {{"Prace", {{"Plan", L({"a"})}}}};
       },
       [](OutlineSpec& o) {
         o = {{"Prace", {{"Ukoly", L({"x"})}}}, {"Doma", {}}};
       },
       {{"Prace", {{"Plan", L({"a"})}, {"Ukoly", L({"x"})}}}, {"Doma", {}}},
       0,
       OutlineSpec{}},
      {"no base at all: the sides merged as two additions",
       [](OutlineSpec& o) {
         Page(o, 0, 0).text = L({"a", "b"});
       },
       [](OutlineSpec& o) {
         o[1].pages.push_back({"Auto", L({"olej"})});
       },
       {{"Prace",
         {{"Plan", L({kOurs, "a", "b", kSeparator, "a", "b", "c", "d", "e", kEnd})},
          {"Ukoly", L({"x", "y"})}}},
        {"Doma", {{"Nakup", L({"mleko"})}, {"Opravy", L({"kohoutek"})}, {"Auto", L({"olej"})}}}},
       1,
       std::nullopt},
  };
}

TEST(OutlineMergeTest, TableOfCases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Without a base, both sides start from the usual base before their edits.
    OutlineSpec oursSpec = c.base.value_or(Base());
    OutlineSpec theirsSpec = c.base.value_or(Base());
    c.ours(oursSpec);
    c.theirs(theirsSpec);
    TFLDGroups base;
    if (c.base) Fill(base, *c.base);
    TAppDocument ours;
    Fill(ours, oursSpec);
    TFLDGroups theirs;
    Fill(theirs, theirsSpec);
    TFLDGroups expected;
    Fill(expected, c.expected);

    const TMergedOutline merged = MergeOutlines(c.base ? &base : nullptr, ours, theirs);
    EXPECT_EQ(Show(merged.Groups), Show(expected));
    EXPECT_EQ(merged.Conflicts, c.conflicts);
  }
}

TEST(OutlineMergeTest, CountsTheRecordsItChangedInOurs) {
  TFLDGroups base;
  Fill(base, Base());
  TAppDocument ours;
  OutlineSpec oursSpec = Base();
  Page(oursSpec, 0, 0).text = L({"ours only"});
  Fill(ours, oursSpec);
  OutlineSpec theirsSpec = Base();
  Page(theirsSpec, 0, 1).text = L({"x"});          // changed
  theirsSpec[1].pages.pop_back();                  // removed
  theirsSpec[1].pages.push_back({"Nova", L({})});  // added
  TFLDGroups theirs;
  Fill(theirs, theirsSpec);
  EXPECT_EQ(MergeOutlines(&base, ours, theirs).Merged, 3);
}

TEST(OutlineMergeTest, OursSelectionFollowsItsRecord) {
  TFLDGroups base;
  Fill(base, Base());
  TAppDocument ours;
  Fill(ours, Base());
  ours.CurrentGroup = 1;
  ours.CurrentItem = 1;  // "Opravy"
  struct {
    const char* name;
    Edit theirs;
    std::int32_t group, item;
  } const cases[] = {
      {"a page inserted before it",
       [](OutlineSpec& o) {
         o[1].pages.insert(o[1].pages.begin(), {"N", ""});
       },
       1, 2},
      {"a group inserted before its group",
       [](OutlineSpec& o) {
         o.insert(o.begin(), {"N", {}});
       },
       2, 1},
      {"it is deleted: its group", [](OutlineSpec& o) { o[1].pages.pop_back(); }, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutlineSpec spec = Base();
    c.theirs(spec);
    TFLDGroups theirs;
    Fill(theirs, spec);
    const TMergedOutline merged = MergeOutlines(&base, ours, theirs);
    EXPECT_EQ(merged.CurrentGroup, c.group);
    EXPECT_EQ(merged.CurrentItem, c.item);
  }
}

TEST(MergeTextTest, LinesAroundChanges) {
  struct {
    const char* name;
    std::string base, ours, theirs, expected;
    int conflicts;
  } const cases[] = {
      {"insertions at both ends", L({"m"}), L({"a", "m"}), L({"m", "z"}), L({"a", "m", "z"}), 0},
      {"one deletes a line the other keeps", L({"a", "b", "c"}), L({"a", "c"}),
       L({"a", "b", "c", "d"}), L({"a", "c", "d"}), 0},
      {"both insert at one place", L({"a", "c"}), L({"a", "b1", "c"}), L({"a", "b2", "c"}),
       L({"a", kOurs, "b1", kSeparator, "b2", kEnd, "c"}), 1},
      {"one deletes a line the other changes", L({"a", "b", "c"}), L({"a", "c"}),
       L({"a", "B", "c"}), L({"a", kOurs, kSeparator, "B", kEnd, "c"}), 1},
      {"two conflicts in one text", L({"a", "b", "c", "d", "e"}), L({"1", "b", "c", "d", "5"}),
       L({"one", "b", "c", "d", "five"}),
       L({kOurs, "1", kSeparator, "one", kEnd, "b", "c", "d", kOurs, "5", kSeparator, "five",
          kEnd}),
       2},
      {"line breaks of either kind", "a\nb\r\nc\r\nd", "a\nB\r\nc\r\nd", "a\nb\r\nc\r\nD",
       "a\nB\r\nc\r\nD", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t conflicts = 0;
    EXPECT_EQ(MergeText(c.base, c.ours, c.theirs, conflicts), c.expected);
    EXPECT_EQ(conflicts, c.conflicts);
  }
}

}  // namespace
}  // namespace folion::test

namespace folion::test {
namespace {

TEST(ConflictCopiesTest, NamesOfTheSyncToolsCopies) {
  const struct {
    const char* document;
    const char* candidate;
    bool copy;
  } cases[] = {
      {"notes.fld", "notes.sync-conflict-20270103-101500-ABCDEF1.fld", true},
      {"notes.fld", "notes (conflicted copy 2027-01-03 101500).fld", true},
      {"notes.fld", "notes (Jana's conflicted copy 2027-01-03).fld", true},
      {"notes.fld", "notes.fld", false},
      {"notes.fld", "notes.sync-conflict-20270103-101500-ABCDEF1.tsd", false},
      {"notes.fld", "other.sync-conflict-20270103-101500-ABCDEF1.fld", false},
      {"notes.fld", "notes (copy).fld", false},
      {"notes.fld", "notes2 (conflicted copy 2027-01-03 101500).fld", false},
      {"archive.tar.fld", "archive.tar.sync-conflict-20270103-101500-ABCDEF1.fld", true},
      {"notes", "notes.sync-conflict-20270103-101500-ABCDEF1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.document) + " / " + c.candidate);
    EXPECT_EQ(IsConflictCopyName(c.document, c.candidate), c.copy);
  }
}

}  // namespace
}  // namespace folion::test
