/*
 * Checks the owning list template and the two clone functions through tables of small cases. A
 * case fills a list from a string, one element per character, runs one change and reads the list
 * back as a string, while a count of live elements shows whether removal and ownership work. That
 * count is shared by all lists here, so a list must be destroyed before the next case starts. The
 * clone tests take a textual snapshot of the source, alter the copy and compare the source with
 * the snapshot again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FLDocumentObjects.h"
#include "TestSupport.h"

namespace folion {
namespace {

// An element that counts how many of its kind are alive.
struct Tracked {
  explicit Tracked(char n) : name(n) { ++alive; }
  ~Tracked() { --alive; }
  // A copy would not pass through the counting constructor yet would still lower the count when
  // destroyed, so copying is ruled out.
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  char name;
  static inline int alive = 0;
};

using List = TOwnedList<Tracked>;

// Appends in string order: "abc" puts a at index 0, b at 1 and c at 2, and an empty string leaves
// the list as it was.
void Fill(List& list, std::string_view names) {
  for (const char n : names) list.Add(std::make_unique<Tracked>(n));
}

// Inverse of Fill: walks the indices upwards, so the string shows the order as well as the
// contents.
std::string Names(const List& list) {
  std::string names;
  for (std::int32_t i = 0; i < list.Count(); ++i) names += list.Get(i).name;
  return names;
}

struct ChangeCase {
  const char* name;
  const char* initial;
  std::function<void(List&)> change;
  const char* result;
};

TEST(OutlineList, ValidChangesRearrangeAndDestroy) {
  const ChangeCase cases[] = {
      {"insert at 0 goes first", "abc",
       [](List& l) { l.Insert(0, std::make_unique<Tracked>('x')); }, "xabc"},
      {"insert in the middle", "abc", [](List& l) { l.Insert(1, std::make_unique<Tracked>('x')); },
       "axbc"},
      {"insert at Count appends", "abc",
       [](List& l) { l.Insert(3, std::make_unique<Tracked>('x')); }, "abcx"},
      {"insert into an empty list", "",
       [](List& l) { l.Insert(0, std::make_unique<Tracked>('x')); }, "x"},
      {"add appends", "ab", [](List& l) { l.Add(std::make_unique<Tracked>('x')); }, "abx"},
      {"exchange swaps", "abc", [](List& l) { l.Exchange(0, 2); }, "cba"},
      {"exchange of one index with itself", "abc", [](List& l) { l.Exchange(1, 1); }, "abc"},
      {"delete the first", "abc", [](List& l) { l.Delete(0); }, "bc"},
      {"delete the last", "abc", [](List& l) { l.Delete(2); }, "ab"},
      {"delete the only element", "a", [](List& l) { l.Delete(0); }, ""},
      {"clear a filled list", "abc", [](List& l) { l.Clear(); }, ""},
      {"clear an empty list", "", [](List& l) { l.Clear(); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The list lives in a scope of its own so that the check after the closing brace runs when
      // its destructor has finished.
      List list;
      Fill(list, c.initial);
      c.change(list);
      EXPECT_EQ(Names(list), c.result);
      // The expected count follows from the expected names: "xabc" asks for 4, an empty result for
      // 0.
      EXPECT_EQ(list.Count(), static_cast<std::int32_t>(std::string_view(c.result).size()));
      // Removed elements are destroyed at once.
      EXPECT_EQ(Tracked::alive, list.Count());
    }
    EXPECT_EQ(Tracked::alive, 0) << "the list's destructor leaves elements alive";
  }
}

struct BadIndexCase {
  const char* name;
  const char* initial;
  std::function<void(List&)> change;
  const char* message;
};

TEST(OutlineList, BadIndexRaisesAndChangesNothing) {
  const BadIndexCase cases[] = {
      {"get -1", "abc", [](List& l) { l.Get(-1); }, "List index out of bounds (-1)"},
      {"get 0 of an empty list", "", [](List& l) { l.Get(0); }, "List index out of bounds (0)"},
      {"get Count", "abc", [](List& l) { l.Get(3); }, "List index out of bounds (3)"},
      {"insert at Count + 1", "abc", [](List& l) { l.Insert(4, std::make_unique<Tracked>('x')); },
       "List index out of bounds (4)"},
      {"insert at -1", "abc", [](List& l) { l.Insert(-1, std::make_unique<Tracked>('x')); },
       "List index out of bounds (-1)"},
      {"exchange, first index bad", "abc", [](List& l) { l.Exchange(5, 0); },
       "List index out of bounds (5)"},
      {"exchange, second index bad", "abc", [](List& l) { l.Exchange(0, -2); },
       "List index out of bounds (-2)"},
      {"exchange, both bad: the first is named", "abc", [](List& l) { l.Exchange(7, 9); },
       "List index out of bounds (7)"},
      {"delete Count", "abc", [](List& l) { l.Delete(3); }, "List index out of bounds (3)"},
      {"delete -1", "abc", [](List& l) { l.Delete(-1); }, "List index out of bounds (-1)"},
      {"delete on an empty list", "", [](List& l) { l.Delete(0); }, "List index out of bounds (0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List list;
    Fill(list, c.initial);
    // A change that raises nothing leaves this text in place, so the comparison below fails
    // instead of passing unnoticed.
    std::string message = "no exception";
    try {
      c.change(list);
    } catch (const EListError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, c.message);
    // Both indices of an exchange must be checked before anything moves: Exchange(0, -2) on "abc"
    // has to leave "abc".
    EXPECT_EQ(Names(list), c.initial);
    // The element offered to a failed Insert is destroyed with it, nothing else.
    EXPECT_EQ(Tracked::alive, list.Count());
  }
}

// Gives the fields distinct values so that a swapped or forgotten one shows. Page i has i + 1
// letters of text and a selection of i and 10 - i, so page 2 is "p2", "ttt", 2, 8.
TFLDGroup SampleGroup(int pages) {
  TFLDGroup group;
  group.Name = "G";
  group.Expanded = true;
  group.Tag = 200;
  group.Text = "group text";
  group.SelStart = 3;
  group.SelLength = 4;
  for (int i = 0; i < pages; ++i) {
    auto item = std::make_unique<TFLDItem>();
    item->Name = "p" + std::to_string(i);
    item->Text = std::string(static_cast<std::size_t>(i) + 1, 't');
    item->SelStart = i;
    item->SelLength = 10 - i;
    group.Items.Add(std::move(item));
  }
  return group;
}

// Flattens a group and its pages into one comparable line. SampleGroup(1) gives "G|1|200|group
// text|3|4 (p0|t|0|10)".
std::string DescribeGroup(const TFLDGroup& group) {
  std::string out = group.Name + "|" + std::to_string(group.Expanded) + "|" +
                    std::to_string(group.Tag) + "|" + group.Text + "|" +
                    std::to_string(group.SelStart) + "|" + std::to_string(group.SelLength);
  for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
    const TFLDItem& item = group.Items.Get(i);
    out += " (" + item.Name + "|" + item.Text + "|" + std::to_string(item.SelStart) + "|" +
           std::to_string(item.SelLength) + ")";
  }
  return out;
}

TEST(Clone, GroupIsADeepCopy) {
  for (const int pages : {0, 1, 5}) {
    SCOPED_TRACE(pages);
    TFLDGroup source = SampleGroup(pages);
    const std::string before = DescribeGroup(source);
    std::unique_ptr<TFLDGroup> copy = CloneGroup(source);
    EXPECT_EQ(DescribeGroup(*copy), before);
    // Stops here on a wrong count, because the loop indexes the copy with the source's page count.
    ASSERT_EQ(copy->Items.Count(), pages);
    for (std::int32_t i = 0; i < pages; ++i) {
      // Equal descriptions could also come from shared pages, so the addresses must differ as
      // well.
      EXPECT_NE(&copy->Items.Get(i), &source.Items.Get(i));
      copy->Items.Get(i).Name += "!";
      copy->Items.Get(i).Text.clear();
    }
    copy->Name = "changed";
    // Changes the length of the copy's list, which must not show in the source either.
    copy->Items.Add(std::make_unique<TFLDItem>());
    EXPECT_EQ(DescribeGroup(source), before);
  }
}

TEST(Clone, ItemCopiesEveryField) {
  // The values are given in member order: Name, Text, SelStart, SelLength. Reordering the members
  // would break this line.
  TFLDItem source{"name", "text\r\n", 2, 5};
  std::unique_ptr<TFLDItem> copy = CloneItem(source);
  EXPECT_EQ(copy->Name, "name");
  EXPECT_EQ(copy->Text, "text\r\n");
  EXPECT_EQ(copy->SelStart, 2);
  EXPECT_EQ(copy->SelLength, 5);
  copy->Text = "other";
  EXPECT_EQ(source.Text, "text\r\n");
}

}  // namespace
}  // namespace folion
