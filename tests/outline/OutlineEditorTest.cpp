/*
 * Checks the outline editor in small fixed scenarios: what the tree shows, how selection moves,
 * what the commands do to the document, how names are edited, which keys are left to the window,
 * and in which order editor and window may be destroyed. The usual path is to fill the document,
 * call RefreshView, act through a command, click or key, and compare the outline text, the
 * position and MirrorsDocument. Filling goes past the editor, so the tree is stale until
 * RefreshView. Tables of cases reuse one editor, which also shows that nothing is carried over
 * from case to case.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "CodePage1250.h"
#include "OutlineTestSupport.h"
#include "TreeImages.h"

namespace folion::test {
namespace {

// Joins both indexes into one text, so that a failure shows the whole position: (0,1) is the
// second page of the first group, (0,-1) that group itself and (-1,-1) no position.
std::string PositionText(std::int32_t g, std::int32_t i) {
  return "(" + std::to_string(g) + "," + std::to_string(i) + ")";
}

// A macro and not a function, so that a failure names the line of the test. It uses the name
// document and works only where that is in scope.
#define EXPECT_POSITION(g, i) \
  EXPECT_EQ(PositionText(document.CurrentGroup, document.CurrentItem), PositionText(g, i))

// A name editor is open: type a name and press Enter.
void CommitName(TOutlineEditor& editor, const QString& name) {
  auto* line = qobject_cast<QLineEdit*>(editor.NameEditor());
  ASSERT_NE(line, nullptr);
  // The first character typed replaces the whole old name. An empty name types nothing, so the
  // selection must then be removed with Delete.
  line->selectAll();
  if (name.isEmpty()) {
    QTest::keyClick(line, Qt::Key_Delete);
  } else {
    // The character is sent as text without a key code, so that letters such as Č, which have no
    // plain key of their own, can be typed too.
    for (const QChar c : name)
      QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits on the next turn of the loop
}

using TreeView = TEditorFixture;

TEST_F(TreeView, NewDocumentShowsItsOnePageSelected) {
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1]");
  EXPECT_EQ(editor->PageTitle()->text(), QString::fromUtf8("Strana 1"));
  EXPECT_FALSE(document.Modified);
  // The page's group was collapsed; revealing the page expanded it.
  EXPECT_TRUE(editor->PageTree()->isExpanded(editor->NodeAt(0, -1)));
  EXPECT_TRUE(document.Groups.Get(0).Expanded);
}

TEST_F(TreeView, NodeAtAnswersOnlyPositionsWithANode) {
  FillDocument(document, {{"A", {"a0", "a1"}}, {"B", {}}});
  editor->RefreshView();
  // Item -1 stands for the group itself. An index one past the end gives no node: page 2 in A,
  // which has pages 0 and 1, page 0 in the empty B, and group 2 of two. Below -1 there is nothing
  // either.
  const struct {
    std::int32_t Group, Item;
    const char* Caption;  // nullptr: no node
  } cases[] = {
      {-1, -1, nullptr}, {-1, 0, nullptr}, {0, -1, "A"},     {0, 1, "a1"},     {0, 2, nullptr},
      {1, -1, "B"},      {1, 0, nullptr},  {2, -1, nullptr}, {0, -2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PositionText(c.Group, c.Item));
    const QModelIndex node = editor->NodeAt(c.Group, c.Item);
    ASSERT_EQ(node.isValid(), c.Caption != nullptr);
    if (c.Caption) {
      EXPECT_EQ(node.data().toString(), QString::fromUtf8(c.Caption));
    }
  }
}

TEST_F(TreeView, DocumentWithoutGroupsShowsNothingAndDisablesTheBox) {
  FillDocument(document, {});
  editor->RefreshView();
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_EQ(editor->PageTreeModel()->rowCount(), 0);
  EXPECT_FALSE(editor->PageTree()->currentIndex().isValid());
  EXPECT_TRUE(editor->PageTitle()->text().isEmpty());
  const QPlainTextEdit* box = editor->PageText();
  EXPECT_FALSE(box->isEnabled());
  EXPECT_TRUE(box->toPlainText().isEmpty());
  // The disabled box takes the colour of a button in place of the usual text background, so it is
  // seen to be out of use.
  EXPECT_EQ(box->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
}

TEST_F(TreeView, SelectingAGroupOrPageSetsThePositionTitleAndText) {
  FillDocument(document, {{"A", {"a1", "a2"}, true}, {"B", {"b1"}, true}}, 0, 0);
  // The texts are put straight into the records, before RefreshView. The clicks then have to fetch
  // them: a page and its group have separate texts, and the box must change with the selection.
  document.Groups.Get(1).Text = "group text";
  document.Groups.Get(1).Items.Get(0).Text = "page text";
  editor->RefreshView();
  ClickNode(1, 0);
  EXPECT_POSITION(1, 0);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_EQ(BoxText(), QString::fromUtf8("page text"));
  ClickNode(1, -1);
  EXPECT_POSITION(1, -1);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_EQ(BoxText(), QString::fromUtf8("group text"));
  EXPECT_TRUE(editor->PageText()->isEnabled());
  EXPECT_EQ(editor->PageText()->palette().color(QPalette::Base),
            QApplication::palette().color(QPalette::Base));
  EXPECT_FALSE(document.Modified);
}

TEST_F(TreeView, RebuildSetsGroupPicturesAndRevealsThePosition) {
  // A group's picture is twice its Tag, plus 1 when its node is open, so Tag 3 gives 6 or 7. The
  // second case shows that node and record may differ: a group without pages cannot open, yet its
  // Expanded flag is kept.
  const struct {
    const char* Name;
    bool Expanded;
    bool HasPages;
    bool PositionInside;
    int Image;
    bool NodeExpanded;
    bool ExpandedAfter;
  } cases[] = {
      {"expanded group with pages is open", true, true, false, 7, true, true},
      {"expanded group without pages shows closed", true, false, false, 6, false, true},
      {"collapsed group stays closed", false, true, false, 6, false, false},
      {"collapsed group holding the position opens", false, true, true, 7, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TGroupRow other{"Other", {"o"}};
    TGroupRow blue{"Blue", {}, c.Expanded, 3};
    if (c.HasPages) blue.Pages = {"b0", "b1"};
    // The position is page b1 of the second group, or else the group Other. In the first case the
    // rebuild has to open the group to reveal the page, and that sets Expanded in the record.
    FillDocument(document, {other, blue}, c.PositionInside ? 1 : 0, c.PositionInside ? 1 : -1);
    document.Modified = false;
    editor->RefreshView();
    const QModelIndex node = editor->NodeAt(1, -1);
    EXPECT_EQ(ImageOf(node), c.Image);
    EXPECT_EQ(editor->PageTree()->isExpanded(node), c.NodeExpanded);
    EXPECT_EQ(document.Groups.Get(1).Expanded, c.ExpandedAfter);
    EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), 0);
    if (c.HasPages) {
      EXPECT_EQ(ImageOf(editor->NodeAt(1, 0)), kPageImage);
    }
    // Opening a group to show the position is a matter of display and must not make the document
    // count as changed.
    EXPECT_FALSE(document.Modified);
    EXPECT_TRUE(MirrorsDocument());
  }
}

TEST_F(TreeView, ExpandingAndCollapsingByKeyChangesPictureButNotModified) {
  FillDocument(document, {{"A", {"a0"}, false, 2}, {"B", {}}}, 0, -1);
  editor->RefreshView();
  QTreeView* tree = editor->PageTree();
  tree->setFocus();
  const QModelIndex group = editor->NodeAt(0, -1);
  // Tag 2 gives picture 4 closed and 5 open. The keys go to the tree itself, so the flag in the
  // record has to follow the view and not a command.
  EXPECT_EQ(ImageOf(group), 4);
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_TRUE(tree->isExpanded(group));
  EXPECT_TRUE(document.Groups.Get(0).Expanded);
  EXPECT_EQ(ImageOf(group), 5);
  QTest::keyClick(tree, Qt::Key_Left);
  EXPECT_FALSE(tree->isExpanded(group));
  EXPECT_FALSE(document.Groups.Get(0).Expanded);
  EXPECT_EQ(ImageOf(group), 4);
  EXPECT_FALSE(document.Modified);
  EXPECT_POSITION(0, -1);
}

TEST_F(TreeView, ChangeTagCyclesTheSelectedGroupsColour) {
  // Tags run from 0 to 5 and then start again at 0. This is no plain remainder: 200 + 1 modulo 6
  // would give 3, but a byte of 5 or more goes to 0. Magenta open is 4 * 2 + 1 = 9.
  const struct {
    const char* Name;
    std::uint8_t Tag;
    bool Expanded;
    bool PageSelected;
    std::uint8_t TagAfter;
    int Image;
  } cases[] = {
      {"yellow to red, closed", 0, false, false, 1, 2},
      {"blue to magenta, open", 3, true, false, 4, 9},
      {"cyan back to yellow, open", 5, true, false, 0, 1},
      {"cyan back to yellow, closed", 5, false, false, 0, 0},
      {"a colour byte beyond cyan goes to yellow", 200, false, false, 0, 0},
      {"a page selected: nothing changes", 2, true, true, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FillDocument(document, {{"G", {"p"}, c.Expanded, c.Tag}}, 0, c.PageSelected ? 0 : -1);
    editor->RefreshView();
    // The editor is shared by all the cases, so the flag is cleared to see the effect of this
    // command alone. A new colour does not count as a change of the document.
    document.Modified = false;
    editor->TreeChangeTag();
    EXPECT_EQ(document.Groups.Get(0).Tag, c.TagAfter);
    EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), c.Image);
    EXPECT_FALSE(document.Modified);
  }
}

TEST_F(TreeView, ChangeTagUsesTheNodeStateNotTheFlag) {
  // Expanded is set, but a group without pages cannot show open.
  FillDocument(document, {{"G", {}, true, 0}}, 0, -1);
  editor->RefreshView();
  editor->TreeChangeTag();
  // Tag 1 shown closed is picture 2. If the picture followed the Expanded flag, it would be 3.
  EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), 2);
}

TEST_F(TreeView, ChangeTagWithNothingSelectedDoesNothing) {
  FillDocument(document, {});
  editor->RefreshView();
  editor->TreeChangeTag();
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeView, PreviousAndNextNodeMoveBySelectionAndRevealPages) {
  FillDocument(document, {{"A", {"a0", "a1"}, false}, {"B", {"b0"}, false}}, 1, -1);
  editor->RefreshView();
  ASSERT_FALSE(document.Groups.Get(0).Expanded);
  // From a group node to the last page of the collapsed group before it.
  editor->TreePrevNode();
  EXPECT_POSITION(0, 1);
  EXPECT_TRUE(document.Groups.Get(0).Expanded);
  EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), 1);
  EXPECT_TRUE(MirrorsDocument());
  editor->TreeNextNode();
  EXPECT_POSITION(1, -1);
  editor->TreeNextNode();
  EXPECT_POSITION(1, 0);
  EXPECT_TRUE(document.Groups.Get(1).Expanded);
  editor->TreeNextNode();  // the last node
  EXPECT_POSITION(1, 0);
  // From (1,0) the steps back lead to (1,-1), (0,1), (0,0) and (0,-1). The fifth has nowhere to go
  // and must stay there, not wrap round to the end.
  for (int i = 0; i < 5; ++i) editor->TreePrevNode();
  EXPECT_POSITION(0, -1);  // the first node
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_FALSE(document.Modified);
}

TEST_F(TreeView, NextNodeWithNothingSelectedSelectsTheFirst) {
  FillDocument(document, {{"A", {"a0"}}, {"B", {}}});
  // A group index of -1 means that nothing is selected, even though the document has nodes. Going
  // back from there does nothing, while going forward begins at the first group.
  document.CurrentGroup = -1;
  editor->RefreshView();
  ASSERT_FALSE(editor->PageTree()->currentIndex().isValid());
  editor->TreePrevNode();
  EXPECT_POSITION(-1, -1);
  editor->TreeNextNode();
  EXPECT_POSITION(0, -1);
  EXPECT_TRUE(MirrorsDocument());
}

// The view makes a node current when it takes the focus with nothing
// selected; that node becomes the position and is selected, not just current.
TEST_F(TreeView, TakingTheFocusWithNothingSelectedSelectsTheNodeItMakesCurrent) {
  FillDocument(document, {{"A", {"a0"}}, {"B", {}}});
  document.CurrentGroup = -1;
  editor->RefreshView();
  // A focus change reaches a control only in an active window, so the test waits for activation
  // before it moves the focus.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  editor->PageText()->setFocus();
  editor->PageTree()->setFocus(Qt::TabFocusReason);
  EXPECT_POSITION(0, -1);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_EQ(editor->PageTitle()->text(), QStringLiteral("A"));
  EXPECT_FALSE(document.Modified);
}

TEST_F(TreeView, APositionOutsideTheListsIsReportedAsAListError) {
  FillDocument(document, {{"A", {"a0"}}});
  document.CurrentGroup = 3;
  // The document has one group, so index 3 is out of range. The error must come out of
  // RefreshView, and the tree must be left without a current node.
  EXPECT_THROW(editor->RefreshView(), EListError);
  EXPECT_FALSE(editor->PageTree()->currentIndex().isValid());
}

using TreeCommands = TEditorFixture;

TEST_F(TreeCommands, AddGroupToEmptyDocumentSelectsAndEditsIt) {
  FillDocument(document, {});
  editor->RefreshView();
  editor->TreeAddGroup();
  // The default name is already in the document while the name editor is open. Adding is thus
  // complete in itself, and committing a name is a second change.
  EXPECT_EQ(Outline(document), "Nová skupina[]");
  EXPECT_POSITION(0, -1);
  EXPECT_TRUE(document.Modified);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_TRUE(editor->PageText()->isEnabled());
  EXPECT_EQ(editor->PageText()->palette().color(QPalette::Base),
            QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), 0);
  ASSERT_NE(editor->NameEditor(), nullptr);
  CommitName(*editor, QString::fromUtf8("Čtení"));
  EXPECT_EQ(Outline(document), "Čtení[]");
  EXPECT_EQ(editor->PageTitle()->text(), QString::fromUtf8("Čtení"));
  EXPECT_EQ(editor->NameEditor(), nullptr);
}

TEST_F(TreeCommands, CancelledNameEditKeepsTheDefaultNameAndModified) {
  editor->TreeAddGroup();
  auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(line, nullptr);
  QTest::keyClicks(line, "xyz");
  QTest::keyClick(line, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor->NameEditor(), nullptr);
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1] Nová skupina[]");
  // Escape throws away the typed text but not the new group, and adding the group was already a
  // change.
  EXPECT_TRUE(document.Modified);
}

TEST_F(TreeCommands, AddPageAppendsToTheCurrentGroupAndRevealsIt) {
  FillDocument(document, {{"A", {"a0", "a1", "a2"}, true}, {"B", {"b0"}, false}}, 0, 0);
  editor->RefreshView();
  editor->TreeAddItem();  // a page selected: the new page goes last, not after it
  EXPECT_EQ(Outline(document), "A[a0,a1,a2,Nová stránka] B[b0]");
  EXPECT_POSITION(0, 3);
  EXPECT_NE(editor->NameEditor(), nullptr);
  EXPECT_TRUE(document.Modified);
  EXPECT_TRUE(MirrorsDocument());
  // Closes the open name editor, so that the next part starts from a plain selection.
  CommitName(*editor, QString::fromUtf8("a3"));

  ClickNode(1, -1);
  // Makes sure that the group is closed before the command, so that the open state checked below
  // can only come from adding the page.
  editor->PageTree()->collapse(editor->NodeAt(1, -1));
  ASSERT_FALSE(document.Groups.Get(1).Expanded);
  editor->TreeAddItem();  // the group itself selected, collapsed
  EXPECT_EQ(Outline(document), "A[a0,a1,a2,a3] B[b0,Nová stránka]");
  EXPECT_POSITION(1, 1);
  EXPECT_TRUE(document.Groups.Get(1).Expanded);
  EXPECT_TRUE(editor->PageTree()->isExpanded(editor->NodeAt(1, -1)));
  EXPECT_EQ(ImageOf(editor->NodeAt(1, -1)), 1);
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeCommands, AddPageWithoutPositionDoesNothing) {
  FillDocument(document, {});
  editor->RefreshView();
  editor->TreeAddItem();
  EXPECT_EQ(document.Groups.Count(), 0);
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(editor->NameEditor(), nullptr);
}

TEST_F(TreeCommands, AddPageToAGroupWithoutPagesOpensIt) {
  FillDocument(document, {{"A", {}, false, 1}}, 0, -1);
  editor->RefreshView();
  editor->TreeAddItem();
  // Tag 1 shown open is picture 3. The group had nothing to open until its first page arrived, so
  // the editor must open it after the page is in the tree.
  EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), 3);
  EXPECT_TRUE(document.Groups.Get(0).Expanded);
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeCommands, RenameEditsTheSelectedNameAndAcceptsAnEmptyOne) {
  editor->TreeRename();
  ASSERT_NE(editor->NameEditor(), nullptr);
  CommitName(*editor, QString());
  EXPECT_EQ(Outline(document), "Skupina 1[]");
  // The outline of a group with one unnamed page reads the same as that of a group without pages.
  // Reading the record shows that the page is still there.
  EXPECT_EQ(document.Groups.Get(0).Items.Get(0).Name, "");
  EXPECT_TRUE(document.Modified);
  EXPECT_TRUE(editor->PageTitle()->text().isEmpty());
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeCommands, RenameToTheSameNameStillCountsAsAChange) {
  editor->TreeRename();
  ASSERT_NE(editor->NameEditor(), nullptr);
  // Enter is pressed without typing. Committing the edit is what sets Modified, with no comparison
  // of the old and the new name.
  QTest::keyClick(editor->NameEditor(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1]");
  EXPECT_TRUE(document.Modified);
}

TEST_F(TreeCommands, NameEditorShowsWhatTheCodePageCannotHoldAsQuestionMarks) {
  editor->TreeRename();
  auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(line, nullptr);
  line->selectAll();
  // The second letter exists in code page 1250 and the others do not. The last one takes two
  // UTF-16 units but is sent as one text, and it must become one question mark, not two.
  for (const QString& c :
       {QString::fromUtf8("Ж"), QString::fromUtf8("ř"), QString::fromUtf8("😀")}) {
    QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, c, Qt::NoModifier);
  }
  EXPECT_EQ(line->text(), QString::fromUtf8("?ř?"));
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();
  // The record holds code page bytes, in which ř is F8. Since the replacement was made in the
  // editor, the user saw beforehand what would be stored.
  EXPECT_EQ(document.Groups.Get(0).Items.Get(0).Name, "?\xF8?");
}

// A name is one line, as in a one-line edit box: what is put in keeps only
// what comes before its first line break.
TEST_F(TreeCommands, TextPastedIntoANameKeepsItsFirstLine) {
  // "Strana 1" has 8 characters, so 0 to 8 is the whole name. At 2 with nothing selected, X goes
  // between "St" and "rana 1" and the caret ends at 3. Over 0 to 6, č replaces "Strana" and leaves
  // " 1". At 8, four characters are added and the caret ends at 12. A break at the front inserts
  // nothing but still removes the selection.
  const struct {
    const char* Name;
    int Start, End;    // the name editor's selection in "Strana 1"
    const char* Clip;  // UTF-8
    const char* Text;  // the editor's text after the paste, UTF-8
    int Caret;
  } cases[] = {
      {"CR LF", 0, 8, "ab\r\ncd", "ab", 2},
      {"LF", 0, 8, "ab\ncd", "ab", 2},
      {"paragraph separator", 0, 8, "ab\u2029cd", "ab", 2},
      {"line separator", 0, 8, "ab\u2028cd", "ab", 2},
      {"break first", 0, 8, "\r\nab", "", 0},
      {"into the middle", 2, 2, "X\nY", "StXrana 1", 3},
      {"over part of the name", 0, 6, "č\r\n", "č 1", 1},
      {"one line is taken whole, tabs included", 8, 8, "\ta b", "Strana 1\ta b", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FillDocument(document, {{"G", {"Strana 1"}, true}}, 0, 0);
    editor->RefreshView();
    editor->TreeRename();
    auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
    ASSERT_NE(line, nullptr);
    line->setSelection(c.Start, c.End - c.Start);
    QApplication::clipboard()->setText(QString::fromUtf8(c.Clip));
    // With a name editor open, the paste command must work on the name and not on the page's text.
    editor->EditPaste();
    EXPECT_EQ(line->text(), QString::fromUtf8(c.Text));
    EXPECT_EQ(line->cursorPosition(), c.Caret);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Cp1250ToUtf8(document.Groups.Get(0).Items.Get(0).Name), c.Text);
  }
}

TEST_F(TreeCommands, ANameWithALineBreakIsEditedWhole) {
  FillDocument(document, {{"G", {"p"}, true}}, 0, 0);
  // A break can already be in a stored name, put here straight into the record. Cutting applies to
  // what is put in, so adding one letter at the end must not shorten the rest.
  document.Groups.Get(0).Items.Get(0).Name = "a\r\nb";
  editor->RefreshView();
  editor->TreeRename();
  auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(line, nullptr);
  // Moves the caret to the end without selecting; a letter typed over a selection would replace
  // the name.
  line->end(false);
  QTest::keyClick(line, Qt::Key_C);
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(document.Groups.Get(0).Items.Get(0).Name, "a\r\nbc");
}

TEST_F(TreeCommands, DoubleClickRenamesAndF2IsLeftToTheWindow) {
  QTreeView* tree = editor->PageTree();
  const QPoint point = tree->visualRect(editor->NodeAt(0, -1)).center();
  // A double click as the system delivers it: a click, then the double click.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, point);
  EXPECT_POSITION(0, -1);
  ASSERT_NE(editor->NameEditor(), nullptr);
  QTest::keyClick(editor->NameEditor(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  tree->setFocus();
  // The tree must not start an edit on this key itself, or the window's own command for it would
  // not be reached.
  QTest::keyClick(tree, Qt::Key_F2);
  EXPECT_EQ(editor->NameEditor(), nullptr);
  EXPECT_FALSE(document.Modified);
}

TEST_F(TreeCommands, AClickOnTheSelectedNodeStartsEditingItsName) {
  ClickNode(0, 0);
  EXPECT_EQ(editor->NameEditor(), nullptr);  // not yet: it may become a double click
  // The edit starts after a delay, so the test lets events run until the editor appears or the
  // wait times out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor->NameEditor() != nullptr; }));
  EXPECT_POSITION(0, 0);
}

TEST_F(TreeCommands, RenameRightAfterAClickOnTheSelectedNodeOpensTheEditor) {
  ClickNode(0, 0);
  // The click has left a delayed edit pending. The command must open the editor at once all the
  // same, and the pending edit must not get in its way.
  editor->TreeRename();
  ASSERT_NE(editor->NameEditor(), nullptr);
  CommitName(*editor, QStringLiteral("x"));
  EXPECT_EQ(Outline(document), "Skupina 1[x]");
}

TEST_F(TreeCommands, RenameWithNothingSelectedDoesNothing) {
  FillDocument(document, {});
  editor->RefreshView();
  editor->TreeRename();
  EXPECT_EQ(editor->NameEditor(), nullptr);
}

TEST_F(TreeCommands, DeleteSelectsTheNodeOfTheClampedPosition) {
  // The old index is kept if it still exists, else it drops to the last one. Deleting page 2 of
  // three leaves indexes 0 and 1, so the position becomes 1. Deleting the only page leaves none,
  // and the item becomes -1, which is the group. A deleted middle group leaves index 1 to the
  // group after it.
  const struct {
    const char* Name;
    std::int32_t Group, Item;
    const char* Outline;
    std::int32_t GroupAfter, ItemAfter;
  } cases[] = {
      {"middle page: the next takes its place", 0, 1, "A[a0,a2] B[b0] C[]", 0, 1},
      {"last page: the one before", 0, 2, "A[a0,a1] B[b0] C[]", 0, 1},
      {"only page: its group", 1, 0, "A[a0,a1,a2] B[] C[]", 1, -1},
      {"middle group with its pages", 1, -1, "A[a0,a1,a2] C[]", 1, -1},
      {"last group: the one before", 2, -1, "A[a0,a1,a2] B[b0]", 1, -1},
      {"first group", 0, -1, "B[b0] C[]", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FillDocument(document, {{"A", {"a0", "a1", "a2"}, true}, {"B", {"b0"}, true}, {"C", {}}},
                 c.Group, c.Item);
    editor->RefreshView();
    document.Modified = false;
    editor->TreeDelete();
    EXPECT_EQ(Outline(document), c.Outline);
    EXPECT_POSITION(c.GroupAfter, c.ItemAfter);
    EXPECT_TRUE(document.Modified);
    EXPECT_TRUE(MirrorsDocument());
  }
}

TEST_F(TreeCommands, DeletingTheLastGroupLeavesAnEmptyDocumentThatTakesANewGroup) {
  // The group gets a text so that the box has something to lose; an empty box after the delete
  // then shows that it was really cleared.
  document.Groups.Get(0).Text = "gone";
  ClickNode(0, -1);
  editor->TreeDelete();
  EXPECT_EQ(document.Groups.Count(), 0);
  EXPECT_POSITION(-1, -1);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_FALSE(editor->PageText()->isEnabled());
  EXPECT_TRUE(editor->PageText()->toPlainText().isEmpty());
  editor->TreeDelete();  // nothing selected: nothing happens
  EXPECT_TRUE(MirrorsDocument());
  editor->TreeAddGroup();
  EXPECT_EQ(Outline(document), "Nová skupina[]");
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeCommands, MoveUpAndDownExchangeWithTheNeighbour) {
  // Step gives the direction, -1 for up and +1 for down. The position follows the moved node:
  // group 0 moved down is selected as group 1. At either end of a list the command does nothing
  // and leaves Modified unset, and a page does not cross into the next group.
  const struct {
    const char* Name;
    std::int32_t Group, Item;
    int Step;
    const char* Outline;
    std::int32_t GroupAfter, ItemAfter;
    bool Modified;
  } cases[] = {
      {"first group up: no move", 0, -1, -1, "A[a0,a1] B[b0] C[]", 0, -1, false},
      {"last group down: no move", 2, -1, +1, "A[a0,a1] B[b0] C[]", 2, -1, false},
      {"first page up: no move", 0, 0, -1, "A[a0,a1] B[b0] C[]", 0, 0, false},
      {"last page down: no move", 0, 1, +1, "A[a0,a1] B[b0] C[]", 0, 1, false},
      {"only page down: no move into the next group", 1, 0, +1, "A[a0,a1] B[b0] C[]", 1, 0, false},
      {"group 0 down", 0, -1, +1, "B[b0] A[a0,a1] C[]", 1, -1, true},
      {"group 2 up", 2, -1, -1, "A[a0,a1] C[] B[b0]", 1, -1, true},
      {"page down", 0, 0, +1, "A[a1,a0] B[b0] C[]", 0, 1, true},
      {"page up", 0, 1, -1, "A[a1,a0] B[b0] C[]", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FillDocument(document, {{"A", {"a0", "a1"}, true, 4}, {"B", {"b0"}, false, 1}, {"C", {}}},
                 c.Group, c.Item);
    editor->RefreshView();
    document.Modified = false;
    c.Step < 0 ? editor->TreeMoveUp() : editor->TreeMoveDown();
    EXPECT_EQ(Outline(document), c.Outline);
    EXPECT_POSITION(c.GroupAfter, c.ItemAfter);
    EXPECT_EQ(document.Modified, c.Modified);
    EXPECT_TRUE(MirrorsDocument());
  }
}

TEST_F(TreeCommands, MovedGroupKeepsItsPagesColourAndOpenState) {
  FillDocument(document, {{"A", {"a0", "a1"}, true, 4}, {"B", {"b0"}}, {"C", {}}}, 0, -1);
  editor->RefreshView();
  editor->TreeMoveDown();
  const TFLDGroup& moved = document.Groups.Get(1);
  EXPECT_EQ(moved.Tag, 4);
  EXPECT_TRUE(moved.Expanded);
  EXPECT_TRUE(editor->PageTree()->isExpanded(editor->NodeAt(1, -1)));
  // Tag 4 shown open is picture 9. B, now at index 0, shows 0 for its own Tag 0, closed, so colour
  // and open state travel with the group and do not stay with the row.
  EXPECT_EQ(ImageOf(editor->NodeAt(1, -1)), 9);
  EXPECT_EQ(ImageOf(editor->NodeAt(0, -1)), 0);
}

TEST_F(TreeCommands, CommandsStoreANameBeingEditedFirst) {
  FillDocument(document, {{"A", {"a0", "a1"}, true}}, 0, 1);
  editor->RefreshView();
  editor->TreeRename();
  auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(line, nullptr);
  // The new name is in the editor but not yet committed. The move must store it first, while the
  // edited node is still in its place: a1 becomes "renamed" and then changes places with a0.
  line->setText(QStringLiteral("renamed"));
  editor->TreeMoveUp();
  EXPECT_EQ(Outline(document), "A[renamed,a0]");
  EXPECT_EQ(editor->PageTitle()->text(), QStringLiteral("renamed"));
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(TreeCommands, ReplacingTheDocumentDropsANameBeingEdited) {
  FillDocument(document, {{"A", {"a0", "a1"}, true}}, 0, 1);
  editor->RefreshView();
  editor->TreeRename();
  auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(line, nullptr);
  line->setText(QStringLiteral("typed"));
  // The opposite of the case above: the typed name belongs to a node that no longer exists. Stored
  // now, it would rename a page of the new document.
  document.New();  // as File New or Open refill it
  editor->RefreshView();
  // Gives a commit still waiting in the event queue its chance to run, so that a late one would be
  // seen by the checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(editor->NameEditor(), nullptr);
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1]");
  EXPECT_TRUE(MirrorsDocument());
}

// The window's shortcuts must reach the window whichever control has the focus.
TEST_F(TreeCommands, TreeAndTextLeaveTheCommandKeysToTheWindow) {
  const QKeySequence keys[] = {
      QKeySequence(Qt::Key_F2),
      QKeySequence(Qt::Key_F7),
      QKeySequence(Qt::Key_F8),
      QKeySequence(Qt::Key_Insert),
      QKeySequence(Qt::CTRL | Qt::Key_PageUp),
      QKeySequence(Qt::CTRL | Qt::Key_PageDown),
      QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_PageUp),
      QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_PageDown),
  };
  // The box and the name editor do the Edit commands' work themselves on
  // these; the tree leaves them to the window.
  const QKeySequence editKeys[] = {
      QKeySequence(Qt::CTRL | Qt::Key_X),
      QKeySequence(Qt::CTRL | Qt::Key_C),
      QKeySequence(Qt::CTRL | Qt::Key_V),
      QKeySequence(Qt::CTRL | Qt::Key_A),
  };
  // The first keys are tried on both controls, the editing keys on the tree alone.
  std::vector<std::pair<QWidget*, QKeySequence>> cases;
  for (const QKeySequence& key : keys) {
    cases.emplace_back(editor->PageTree(), key);
    cases.emplace_back(editor->PageText(), key);
  }
  for (const QKeySequence& key : editKeys) cases.emplace_back(editor->PageTree(), key);
  // Window shortcuts fire only in the active window, so without this wait the counts below could
  // stay at 0.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const auto& [target, key] : cases) {
    SCOPED_TRACE((target->objectName() + " " + key.toString()).toStdString());
    // A fresh action stands in for the window's command and goes away at the end of the round, so
    // that no two actions ever compete for one key.
    QAction action(window.get());
    action.setShortcut(key);
    window->addAction(&action);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    target->setFocus();
    const QKeyCombination combination = key[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    // Qt first offers a key to the focused control, which can claim it for itself. A claimed key
    // would leave the count at 0.
    EXPECT_EQ(triggered, 1);
    window->removeAction(&action);
  }
  // The keys must have had no second effect in the control itself, such as a deleted node or text
  // put into the box.
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1]");
  EXPECT_TRUE(BoxText().isEmpty());
}

}  // namespace
}  // namespace folion::test

namespace folion::test {
namespace {

TEST_F(TreeView, CollapsingTheGroupOfTheSelectedPageSelectsTheGroup) {
  FillDocument(document, {{"A", {"a0", "a1"}, true}, {"B", {"b0"}, true}}, 0, 1);
  editor->RefreshView();
  editor->PageTree()->collapse(editor->NodeAt(1, -1));  // another group: no change
  EXPECT_POSITION(0, 1);
  // The selected page is about to be hidden, so the selection goes to its group. If the position
  // stayed on the page, the next rebuild would reveal it and open the group again.
  editor->PageTree()->collapse(editor->NodeAt(0, -1));
  EXPECT_POSITION(0, -1);
  EXPECT_FALSE(document.Groups.Get(0).Expanded);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_FALSE(document.Modified);
}

}  // namespace
}  // namespace folion::test

namespace folion::test {
namespace {

// The window may take its controls down before or after the editor.
TEST(EditorLifetime, EitherMayGoFirst) {
  for (const bool windowFirst : {true, false}) {
    SCOPED_TRACE(windowFirst ? "window first" : "editor first");
    // Document and prompts are declared first and so are destroyed last, after the editor that was
    // built on them, whichever order the test picks for the other two.
    TAppDocument document;
    TScriptedPrompts prompts;
    auto window = std::make_unique<QWidget>();
    auto editor = std::make_unique<TOutlineEditor>(document, prompts, window.get());
    window->show();
    document.New();
    editor->RefreshView();
    // An open name editor is the harder case, since an edit is still under way when the controls
    // go.
    editor->TreeAddItem();  // leaves a name editor open
    ASSERT_NE(editor->NameEditor(), nullptr);
    if (windowFirst) {
      // The window deletes its child controls while the editor object still exists, so the
      // editor's destructor must not touch them afterwards.
      window.reset();
      editor.reset();
    } else {
      editor.reset();
      // Runs what is still queued while the window is there and the editor is gone; nothing in the
      // queue may reach back to the editor.
      QCoreApplication::processEvents();
      window.reset();
    }
    // The new document's one page and the added one are both still there: taking down the controls
    // must not change the document.
    EXPECT_EQ(document.Groups.Get(0).Items.Count(), 2);
  }
}

TEST(EditorLifetime, WorksWithoutAParentForItsControls) {
  TAppDocument document;
  TScriptedPrompts prompts;
  TOutlineEditor editor(document, prompts, nullptr);
  document.New();
  editor.RefreshView();
  EXPECT_EQ(editor.PageTitle()->text(), QStringLiteral("Strana 1"));
  // No parent was passed in, yet the tree has one, so the editor provides a parent for its
  // controls itself.
  EXPECT_NE(editor.PageTree()->parentWidget(), nullptr);
}

}  // namespace
}  // namespace folion::test
