/*
 * Tests the outline's rules on positions, where item -1 means the group itself: stepping through
 * the nodes, telling whether a node exists, and deciding and planning drops. The first tests call
 * the rule functions on a small document or on bare positions. The move test asks DropAccepted,
 * plans with PlanDrop, lets TDocumentEditor carry out the same drop, compares position, outline
 * and moved content, and then undoes it.
 */
#include <gtest/gtest.h>

#include "AppDocument.h"
#include "CodePage1250.h"
#include "DocumentEditor.h"
#include "EditingTestSupport.h"
#include "OutlineRules.h"

namespace folion::test {
namespace {

std::string Name(TPosition p) {
  return "(" + std::to_string(p.Group) + "," + std::to_string(p.Item) + ")";
}

// A: a0 a1 | B: (no pages) | C: c0
class OutlineRules : public ::testing::Test {
 protected:
  void SetUp() override { FillDocument(document, {{"A", {"a0", "a1"}}, {"B", {}}, {"C", {"c0"}}}); }
  TAppDocument document;
};

// The fixture's groups are all collapsed, since TGroupRow leaves Expanded false, yet the walk
// enters their pages: after (0,-1) comes (0,0), not (1,-1). It follows the lists and not what a
// tree would show.
TEST_F(OutlineRules, PreviousAndNextWalkAllNodesInDisplayOrder) {
  const struct {
    TPosition Selected;
    TPosition Previous;
    TPosition Next;
  } cases[] = {
      {{0, -1}, {}, {0, 0}},  // first node: no previous
      {{0, 0}, {0, -1}, {0, 1}},
      {{0, 1}, {0, 0}, {1, -1}},   // a group's last page: next is the next group
      {{1, -1}, {0, 1}, {2, -1}},  // a group: previous is the last page before it
      {{2, -1}, {1, -1}, {2, 0}},  // previous of a group without pages is that group
      {{2, 0}, {2, -1}, {}},       // last node: no next
      {{}, {}, {0, -1}},           // nothing selected: next is the first node
      {{5, -1}, {}, {0, -1}},      // a position without node counts as none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.Selected));
    EXPECT_EQ(PreviousPosition(document.Groups, c.Selected), c.Previous);
    EXPECT_EQ(NextPosition(document.Groups, c.Selected), c.Next);
  }
  // Groups and pages both count: 3 groups plus 2, 0 and 1 pages.
  EXPECT_EQ(NodeCount(document.Groups), 6);
}

// In a filled outline, next from no selection is the first node; here there is no first node, so
// both directions give the empty position.
TEST_F(OutlineRules, NoNeighboursInAnEmptyOutline) {
  document.Groups.Clear();
  EXPECT_EQ(NextPosition(document.Groups, {}), TPosition{});
  EXPECT_EQ(PreviousPosition(document.Groups, {}), TPosition{});
}

// Item -1 names the group, but a lower value is no node even when the group exists. A page needs
// both indices in range: (1,0) fails because B has no pages.
TEST_F(OutlineRules, HasNodeOnlyForPositionsInTheLists) {
  const struct {
    TPosition Position;
    bool Has;
  } cases[] = {
      {{-1, -1}, false}, {{-1, 0}, false}, {{0, -1}, true},  {{0, 1}, true},   {{0, 2}, false},
      {{1, -1}, true},   {{1, 0}, false},  {{3, -1}, false}, {{0, -2}, false}, {{-2, -1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.Position));
    EXPECT_EQ(HasNode(document.Groups, c.Position), c.Has);
  }
}

// DropAccepted gets two positions and no document, so its answer rests on what kind of node each
// one names and whether they are the same, not on whether the nodes exist.
TEST(DropAcceptance, FollowsTheDragTable) {
  const struct {
    const char* Name;
    TPosition Dragged;
    TPosition Target;
    bool Accepted;
  } cases[] = {
      {"nothing dragged", {}, {0, -1}, false},
      {"nothing dragged, no node", {}, {}, false},
      {"group on itself", {1, -1}, {1, -1}, false},
      {"page on itself", {1, 2}, {1, 2}, false},
      {"group on another group", {1, -1}, {0, -1}, true},
      {"group on empty space", {1, -1}, {}, true},
      {"group on a page", {1, -1}, {0, 0}, false},
      {"group on its own page", {1, -1}, {1, 0}, false},
      {"page on a page of its group", {1, 2}, {1, 0}, true},
      {"page on a page of another group", {1, 2}, {0, 0}, true},
      {"page on its own group", {1, 2}, {1, -1}, true},
      {"page on another group", {1, 2}, {0, -1}, true},
      {"page on empty space", {1, 2}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DropAccepted(c.Dragged, c.Target), c.Accepted);
  }
}

// Groups G0..G3 with pages named after them; each record carries content
// that must move with it.
void FillFour(TAppDocument& document) {
  FillDocument(
      document,
      {{"G0", {"p00", "p01", "p02"}}, {"G1", {"p10"}}, {"G2", {"p20", "p21"}}, {"G3", {}}});
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    TFLDGroup& group = document.Groups.Get(g);
    group.Text = "text of " + group.Name;
    // Selection, tag and flag come from the index at filling time, so a record can be recognised
    // after it has moved. G2 gets selection 3,2, tag 3 and is open; page p21 gets selection 11,1.
    group.SelStart = g + 1;
    group.SelLength = g;
    group.Tag = static_cast<std::uint8_t>(g + 1);
    group.Expanded = g % 2 == 0;
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      TFLDItem& page = group.Items.Get(i);
      page.Text = "text of " + page.Name;
      page.SelStart = 10 + i;
      page.SelLength = i;
    }
  }
}

// Expected positions count after the dragged record has been taken out. Group 0 on group 2:
// without G0, G2 sits at 1, and landing behind it gives 2. Group 3 on group 0: taking out G3
// shifts nothing before it, so the result is 1. A record dropped on its own kind lands directly
// after the target; a page on a group goes to that group's end.
TEST(DropMove, MovesTheRecordWhereTheDropTableSays) {
  const struct {
    const char* Name;
    TPosition Dragged;
    TPosition Target;
    const char* Outline;
    TPosition NewPosition;
  } cases[] = {
      {"group 0 on group 2", {0, -1}, {2, -1}, "G1[p10] G2[p20,p21] G0[p00,p01,p02] G3[]", {2, -1}},
      {"group 3 on group 0", {3, -1}, {0, -1}, "G0[p00,p01,p02] G3[] G1[p10] G2[p20,p21]", {1, -1}},
      {"group 1 on empty space", {1, -1}, {}, "G0[p00,p01,p02] G2[p20,p21] G3[] G1[p10]", {3, -1}},
      {"last group on empty space stays last",
       {3, -1},
       {},
       "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]",
       {3, -1}},
      {"group on the group before it stays",
       {2, -1},
       {1, -1},
       "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]",
       {2, -1}},
      {"group on the group after it",
       {1, -1},
       {2, -1},
       "G0[p00,p01,p02] G2[p20,p21] G1[p10] G3[]",
       {2, -1}},
      {"page 0 on page 2 of its group",
       {0, 0},
       {0, 2},
       "G0[p01,p02,p00] G1[p10] G2[p20,p21] G3[]",
       {0, 2}},
      {"page 2 on page 0 of its group",
       {0, 2},
       {0, 0},
       "G0[p00,p02,p01] G1[p10] G2[p20,p21] G3[]",
       {0, 1}},
      {"page on the page before it stays",
       {0, 1},
       {0, 0},
       "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]",
       {0, 1}},
      {"page on its own group goes last",
       {0, 0},
       {0, -1},
       "G0[p01,p02,p00] G1[p10] G2[p20,p21] G3[]",
       {0, 2}},
      {"last page on its own group stays",
       {0, 2},
       {0, -1},
       "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]",
       {0, 2}},
      {"page on another group goes last there",
       {0, 1},
       {2, -1},
       "G0[p00,p02] G1[p10] G2[p20,p21,p01] G3[]",
       {2, 2}},
      {"page on an empty group",
       {2, 0},
       {3, -1},
       "G0[p00,p01,p02] G1[p10] G2[p21] G3[p20]",
       {3, 0}},
      {"page on a page of another group lands after it",
       {2, 1},
       {0, 0},
       "G0[p00,p21,p01,p02] G1[p10] G2[p20] G3[]",
       {0, 1}},
      {"page on the last page of an earlier group",
       {0, 0},
       {1, 0},
       "G0[p01,p02] G1[p10,p00] G2[p20,p21] G3[]",
       {1, 1}},
      {"only page leaves its group",
       {1, 0},
       {2, 1},
       "G0[p00,p01,p02] G1[] G2[p20,p21,p10] G3[]",
       {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppDocument document;
    FillFour(document);
    ASSERT_TRUE(DropAccepted(c.Dragged, c.Target));
    // The plan is made before the drop, because its input positions refer to the unmoved lists.
    // NewPosition refers to the moved ones and is used below to look the record up there.
    const TDropPlan plan = PlanDrop(document.Groups, c.Dragged, c.Target);
    EXPECT_EQ(plan.NewPosition, c.NewPosition);
    // The dragged node is made current first, so the snapshot holds its position and the
    // comparison after Undo covers the selection as well.
    document.CurrentGroup = c.Dragged.Group;
    document.CurrentItem = c.Dragged.Item;
    const std::string before = Snapshot(document);
    // Each row gets its own document and editor, so the one Undo below answers this row's drop.
    TDocumentEditor editor(document);
    ASSERT_TRUE(editor.Drop(c.Dragged, c.Target));
    EXPECT_EQ(Outline(document), c.Outline);
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ((TPosition{document.CurrentGroup, document.CurrentItem}), c.NewPosition);
    EXPECT_TRUE(document.Modified);
    // The record at the new position is the dragged one, with all it held.
    const TFLDGroup& group = document.Groups.Get(plan.NewPosition.Group);
    // FillFour derived the content from the old index, so the expectations use c.Dragged and not
    // the new position. Group 1 dropped on empty space still has tag 2 and is shut, though it now
    // sits at 3.
    if (c.Dragged.IsGroup()) {
      const std::int32_t g = c.Dragged.Group;
      EXPECT_EQ(group.Name, "G" + std::to_string(g));
      EXPECT_EQ(group.Text, "text of G" + std::to_string(g));
      EXPECT_EQ(group.SelStart, g + 1);
      EXPECT_EQ(group.SelLength, g);
      EXPECT_EQ(group.Tag, g + 1);
      EXPECT_EQ(group.Expanded, g % 2 == 0);
    } else {
      const TFLDItem& page = group.Items.Get(plan.NewPosition.Item);
      const std::string name =
          "p" + std::to_string(c.Dragged.Group) + std::to_string(c.Dragged.Item);
      EXPECT_EQ(page.Name, name);
      EXPECT_EQ(page.Text, "text of " + name);
      EXPECT_EQ(page.SelStart, 10 + c.Dragged.Item);
      EXPECT_EQ(page.SelLength, c.Dragged.Item);
    }
    // Undone, everything is where it was, the position included.
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(Snapshot(document), before);
    // Snapshot leaves the Modified flag out, so it is checked separately.
    EXPECT_FALSE(document.Modified);
  }
}

TEST(DropMove, RefusesAPlanForADropTheTableRejects) {
  TAppDocument document;
  FillFour(document);
  // A group on a page, then a page on empty space. PlanDrop throws for these instead of returning
  // a position, which is why the move test asserts acceptance before it plans.
  EXPECT_THROW(PlanDrop(document.Groups, {0, -1}, {1, 0}), std::invalid_argument);
  EXPECT_THROW(PlanDrop(document.Groups, {0, 0}, {}), std::invalid_argument);
}

}  // namespace
}  // namespace folion::test
