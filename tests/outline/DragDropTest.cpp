/*
 * Drives drag and drop in the outline tree with points in the tree's viewport. A test builds a
 * document, clicks the node to be dragged, turns a target position into a point and passes it to
 * PageTreeDragOver or PageTreeDragDrop; the results are read from the document, the tree and the
 * text box. The click has to come first, as the two calls get nothing but the point. The last test
 * sends Qt drag events instead.
 */
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "CodePage1250.h"
#include "OutlineRules.h"
#include "OutlineTestSupport.h"

namespace folion::test {
namespace {

// G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[], every group open unless told.
class TreeDrag : public TEditorFixture {
 protected:
  void Build(bool g1Expanded = true) {
    FillDocument(document, {{"G0", {"p00", "p01", "p02"}, true},
                            {"G1", {"p10"}, g1Expanded},
                            {"G2", {"p20", "p21"}, true},
                            {"G3", {}, false}});
    // Each node gets a text of its own, so the text box tells which node is selected.
    for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
      TFLDGroup& group = document.Groups.Get(g);
      group.Text = "text of " + group.Name;
      for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
        group.Items.Get(i).Text = "text of " + group.Items.Get(i).Name;
      }
    }
    // The document was filled directly, so the view is refreshed before points are taken from the
    // tree. Modified is cleared last, so that a later true comes from the drag or drop under test.
    editor->RefreshView();
    document.Modified = false;
  }
  // The viewport point over the node of a position; none: the empty space
  // below the last node.
  QPoint PointAt(TPosition position) {
    QTreeView* tree = editor->PageTree();
    if (position.IsNone()) {
      // G3 has no pages, so its own row is the lowest one and there is no node 30 pixels below it.
      // This holds for the order Build sets up, not after a drop that moves G3.
      const QRect last = tree->visualRect(editor->NodeAt(3, -1));
      return QPoint(last.center().x(), last.bottom() + 30);
    }
    const QModelIndex node = editor->NodeAt(position.Group, position.Item);
    // Qt gives an invalid rectangle for a node inside a collapsed group, so a page can be aimed at
    // only while its group is open.
    return tree->visualRect(node).center();
  }
  void StartDrag(TPosition dragged) { ClickNode(dragged.Group, dragged.Item); }
  std::string ShownText() const { return BoxText().toStdString(); }
};

// The whole table is the rules' test; here a few drops show that the view
// asks it with the node under the pointer, empty space included.
TEST_F(TreeDrag, DragOverAsksTheTableAboutTheNodeUnderThePointer) {
  const struct {
    const char* Name;
    TPosition Dragged;
    TPosition Target;
    bool Accepted;
  } cases[] = {
      {"group on another group", {0, -1}, {2, -1}, true},
      {"group on empty space", {1, -1}, {}, true},
      {"group on a page", {0, -1}, {2, 0}, false},
      {"page on another group", {0, 0}, {3, -1}, true},
      {"page on empty space", {0, 0}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Hovering can open a group, as it does with G3 in one row, so each row starts from a new
    // build.
    Build();
    StartDrag(c.Dragged);
    EXPECT_EQ(editor->PageTreeDragOver(PointAt(c.Target)), c.Accepted);
    EXPECT_FALSE(document.Modified);
  }
}

TEST_F(TreeDrag, HoveringACollapsedGroupExpandsItEvenWithoutAcceptance) {
  Build(false);
  const QModelIndex g1 = editor->NodeAt(1, -1);
  QTreeView* tree = editor->PageTree();
  ASSERT_FALSE(tree->isExpanded(g1));
  // The dragged group itself, still under the pointer: not accepted, opened.
  StartDrag({1, -1});
  EXPECT_FALSE(editor->PageTreeDragOver(PointAt({1, -1})));
  EXPECT_TRUE(tree->isExpanded(g1));
  EXPECT_TRUE(document.Groups.Get(1).Expanded);
  // Image 1 goes with an open group that has pages; G3 below keeps image 0 although its flag is
  // set.
  EXPECT_EQ(ImageOf(g1), 1);
  // A group without pages gets the flag, with nothing to show.
  EXPECT_TRUE(editor->PageTreeDragOver(PointAt({3, -1})));
  EXPECT_TRUE(document.Groups.Get(3).Expanded);
  EXPECT_EQ(ImageOf(editor->NodeAt(3, -1)), 0);
  // Opening a group changes its Expanded field in the document, yet does not count as an edit.
  EXPECT_FALSE(document.Modified);
  EXPECT_TRUE(MirrorsDocument());
}

// The wiring of a drop: a few rows of the drop table (the editing layer's
// tests hold all of it), each undone again.
TEST_F(TreeDrag, DropMovesTheNodeAndSelectsItAtItsNewPlace) {
  const struct {
    const char* Name;
    TPosition Dragged;
    TPosition Target;
    const char* Outline;
    TPosition NewPosition;
    const char* Text;
  } cases[] = {
      {"group 0 on group 2",
       {0, -1},
       {2, -1},
       "G1[p10] G2[p20,p21] G0[p00,p01,p02] G3[]",
       {2, -1},
       "text of G0"},
      {"group 1 on empty space",
       {1, -1},
       {},
       "G0[p00,p01,p02] G2[p20,p21] G3[] G1[p10]",
       {3, -1},
       "text of G1"},
      {"page on its own group",
       {0, 0},
       {0, -1},
       "G0[p01,p02,p00] G1[p10] G2[p20,p21] G3[]",
       {0, 2},
       "text of p00"},
      {"page on a page of another group",
       {2, 1},
       {0, 0},
       "G0[p00,p21,p01,p02] G1[p10] G2[p20] G3[]",
       {0, 1},
       "text of p21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build();
    StartDrag(c.Dragged);
    // Hover and drop get the same point, like a pointer that rests. It is taken before the drop,
    // since afterwards the target's indices may name another node.
    const QPoint point = PointAt(c.Target);
    ASSERT_TRUE(editor->PageTreeDragOver(point));
    editor->PageTreeDragDrop(point);
    EXPECT_EQ(Outline(document), c.Outline);
    EXPECT_EQ(document.CurrentGroup, c.NewPosition.Group);
    EXPECT_EQ(document.CurrentItem, c.NewPosition.Item);
    // The selection follows the record, not the index: after group 0 moves to 2, index 0 holds G1,
    // and a selection left there would show the wrong text.
    EXPECT_EQ(ShownText(), c.Text);
    EXPECT_TRUE(document.Modified);
    EXPECT_TRUE(MirrorsDocument());
    editor->EditUndo();
    EXPECT_EQ(Outline(document), "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]");
    EXPECT_EQ(document.CurrentGroup, c.Dragged.Group);
    EXPECT_EQ(document.CurrentItem, c.Dragged.Item);
    EXPECT_FALSE(document.Modified);
    EXPECT_TRUE(MirrorsDocument());
  }
}

TEST_F(TreeDrag, PageDroppedOnAGroupOpenedByHoverLandsLast) {
  Build(false);
  StartDrag({0, 1});
  // Opening G1 adds rows below its own, so this point stays over the group node and the drop still
  // targets the group. p10 holds item 0, so p01 lands at item 1.
  const QPoint overG1 = PointAt({1, -1});
  ASSERT_TRUE(editor->PageTreeDragOver(overG1));
  editor->PageTreeDragDrop(overG1);
  EXPECT_EQ(Outline(document), "G0[p00,p02] G1[p10,p01] G2[p20,p21] G3[]");
  EXPECT_EQ(document.CurrentGroup, 1);
  EXPECT_EQ(document.CurrentItem, 1);
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeDrag, ARejectedDropChangesNothing) {
  Build();
  StartDrag({0, -1});
  // No hover comes before either drop here, so PageTreeDragDrop has to refuse the target by itself
  // and cannot lean on an earlier answer.
  editor->PageTreeDragDrop(PointAt({2, 0}));  // a group on a page
  StartDrag({0, 0});
  editor->PageTreeDragDrop(PointAt({}));  // a page on empty space
  EXPECT_EQ(Outline(document), "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]");
  EXPECT_FALSE(document.Modified);
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeDrag, DragsFromOutsideTheTreeAreRefused) {
  Build();
  QWidget* viewport = editor->PageTree()->viewport();
  // G2 would take a page dragged within the tree, so a refusal here is due to where the drag comes
  // from and not to the target.
  const QPoint point = PointAt({2, -1});
  for (const QString& format :
       {QStringLiteral("text/plain"), QStringLiteral("application/x-folion-outline-node")}) {
    SCOPED_TRACE(format.toStdString());
    QMimeData mime;
    mime.setData(format, "G0");
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    // A scroll area gets its drag events through the viewport, so they are sent there. sendEvent
    // returns after the handling, so the event and mime data on the stack live long enough.
    QApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent although enter and move were refused, so the drop handling is tested on its
    // own; the outline below must be unchanged.
    QApplication::sendEvent(viewport, &drop);
  }
  EXPECT_EQ(Outline(document), "G0[p00,p01,p02] G1[p10] G2[p20,p21] G3[]");
  EXPECT_FALSE(document.Modified);
}

}  // namespace
}  // namespace folion::test
