#include <QLineEdit>
#include <QPlainTextEdit>

#include "EditingTestSupport.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

class Undo : public TWindowTest {
 protected:
  // A: a0, a1 | B: b0, every record with a text and a caret of its own, A
  // coloured and open; A itself is selected.
  TMainForm& StartWithDocument() {
    TAppDocument document;
    auto a = std::make_unique<TFLDGroup>();
    a->Name = "A";
    a->Text = Utf8ToCp1250("Text skupiny, řádek 1\r\nřádek 2");
    a->SelStart = 5;
    a->SelLength = 7;
    a->Tag = 3;
    a->Expanded = true;
    for (const char* name : {"a0", "a1"}) {
      auto page = std::make_unique<TFLDItem>();
      page->Name = name;
      page->Text = std::string("text of ") + name;
      page->SelStart = 2;
      page->SelLength = 1;
      a->Items.Add(std::move(page));
    }
    auto b = std::make_unique<TFLDGroup>();
    b->Name = "B";
    b->Items.Add(std::make_unique<TFLDItem>());
    document.Groups.Add(std::move(a));
    document.Groups.Add(std::move(b));
    document.CurrentGroup = 0;
    document.CurrentItem = -1;
    const QString path = Path(QStringLiteral("zpět.fld"));
    document.SetFileName(Native(path));
    document.Save();
    TMainForm& window = Start({path});
    Show();
    return window;
  }
  QPlainTextEdit& Box() { return *Part<QPlainTextEdit>(*window_, "PageText"); }
  void Key(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&target, static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
  }
  // Types into the box key by key, as a keyboard does (Czech letters too).
  void Type(const QString& text) {
    for (const QChar c : text) {
      QTest::sendKeyEvent(QTest::Press, &Box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, &Box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
  }
  // The selection of the box as [start, end).
  std::pair<int, int> BoxSelection() {
    const QTextCursor cursor = Box().textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
  }
};

TEST_F(Undo, F8InTheTextBoxThenCtrlZBringsTheGroupBackWithAllItHeld) {
  TMainForm& window = StartWithDocument();
  const std::string loaded = test::Snapshot(DocumentOf(window));
  Box().setFocus();
  Key(Box(), Qt::Key_F8);
  ASSERT_EQ(DocumentGroups(), QStringList{"B"});
  EXPECT_TRUE(DocumentOf(window).Modified);

  Key(Box(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(test::Snapshot(DocumentOf(window)), loaded);
  EXPECT_FALSE(DocumentOf(window).Modified);  // as loaded: no save question
  EXPECT_EQ(TreeGroups(), (QStringList{"A", "B"}));
  QTreeView& tree = *Part<QTreeView>(window, "PageTree");
  EXPECT_EQ(tree.currentIndex(), OutlineOf(window).NodeAt(0, -1));
  EXPECT_TRUE(tree.isExpanded(OutlineOf(window).NodeAt(0, -1)));
  EXPECT_EQ(tree.model()->rowCount(OutlineOf(window).NodeAt(0, -1)), 2);
  // The group's text with its caret and selection, as before the delete.
  EXPECT_EQ(Box().toPlainText(), QStringLiteral("Text skupiny, řádek 1\nřádek 2"));
  EXPECT_EQ(BoxSelection(), std::pair(5, 12));

  // Ctrl+Y deletes it again; Ctrl+Shift+Z with nothing left to redo does nothing.
  Key(Box(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(DocumentGroups(), QStringList{"B"});
  EXPECT_TRUE(DocumentOf(window).Modified);
  Key(Box(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(DocumentGroups(), QStringList{"B"});
  Key(Box(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(test::Snapshot(DocumentOf(window)), loaded);
}

TEST_F(Undo, CtrlZAfterTypingRestoresTheTextAndCtrlYTypesItAgain) {
  TMainForm& window = StartWithDocument();
  Part<QTreeView>(window, "PageTree")->setCurrentIndex(OutlineOf(window).NodeAt(0, 1));
  const std::string loaded = test::Snapshot(DocumentOf(window));
  Box().setFocus();
  Box().moveCursor(QTextCursor::End);
  Type(QStringLiteral("ěšč"));
  EXPECT_EQ(Box().toPlainText(), QStringLiteral("text of a1ěšč"));

  Key(Box(), Qt::Key_Z, Qt::ControlModifier);  // one step for the whole word
  EXPECT_EQ(Box().toPlainText(), QStringLiteral("text of a1"));
  EXPECT_FALSE(DocumentOf(window).Modified);
  EXPECT_EQ(BoxSelection(), std::pair(2, 3));  // the caret the page had
  EXPECT_EQ(DocumentOf(window).Groups.Get(0).Items.Get(1).Text, "text of a1");

  Key(Box(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Box().toPlainText(), QStringLiteral("text of a1ěšč"));
  EXPECT_EQ(DocumentOf(window).Groups.Get(0).Items.Get(1).Text, Utf8ToCp1250("text of a1ěšč"));
  EXPECT_TRUE(DocumentOf(window).Modified);
  // Typing after the redo goes on in the same box as usual.
  Type(QStringLiteral("!"));
  EXPECT_EQ(DocumentOf(window).Groups.Get(0).Items.Get(1).Text, Utf8ToCp1250("text of a1ěšč!"));
  for (int i = 0; i < 5 && EditingOf(window).CanUndo(); ++i)
    Key(Box(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(EditingOf(window).CanUndo());
  EXPECT_EQ(test::Snapshot(DocumentOf(window)), loaded);
}

TEST_F(Undo, SelectAllThenDeleteAndThenTypingAreStepsOfTheirOwn) {
  TMainForm& window = StartWithDocument();
  Part<QTreeView>(window, "PageTree")->setCurrentIndex(OutlineOf(window).NodeAt(0, 0));
  Box().setFocus();
  Box().moveCursor(QTextCursor::End);
  Type(QStringLiteral("xy"));
  Click(Command("SelectAllItem"));
  Click(Command("DeleteItem"));
  EXPECT_EQ(Box().toPlainText(), QString());
  Type(QStringLiteral("new"));
  const QString steps[] = {QStringLiteral(""), QStringLiteral("text of a0xy"),
                           QStringLiteral("text of a0")};
  for (const QString& text : steps) {
    Click(Command("UndoItem"));
    EXPECT_EQ(Box().toPlainText(), text);
  }
  EXPECT_FALSE(EditingOf(window).CanUndo());
}

TEST_F(Undo, TheNameEditorKeepsItsOwnUndoWhileItIsOpen) {
  TMainForm& window = StartWithDocument();
  Box().setFocus();
  Key(Box(), Qt::Key_F8);  // something in the history to leave alone
  Click(Command("RenameItem"));
  auto* line = qobject_cast<QLineEdit*>(OutlineOf(window).NameEditor());
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("Nove"));
  Key(*line, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(line->text(), QStringLiteral("B"));
  EXPECT_EQ(DocumentGroups(), QStringList{"B"});  // the delete stays
  Click(Command("UndoItem"));                     // the menu command too
  EXPECT_EQ(DocumentGroups(), QStringList{"B"});
  Key(*line, Qt::Key_Escape);
  Click(Command("UndoItem"));
  EXPECT_EQ(DocumentGroups(), (QStringList{"A", "B"}));
}

TEST_F(Undo, ANewGroupAndTheNameTypedForItGoAtOnce) {
  TMainForm& window = StartWithDocument();
  const std::string loaded = test::Snapshot(DocumentOf(window));
  Key(*Part<QTreeView>(window, "PageTree"), Qt::Key_F7);
  auto* line = qobject_cast<QLineEdit*>(OutlineOf(window).NameEditor());
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, QStringLiteral("Plan"));
  Key(*line, Qt::Key_Return);
  ASSERT_EQ(DocumentGroups(), (QStringList{"A", "B", "Plan"}));
  Click(Command("UndoItem"));
  EXPECT_EQ(test::Snapshot(DocumentOf(window)), loaded);
  EXPECT_EQ(TreeGroups(), (QStringList{"A", "B"}));
  Click(Command("RedoItem"));
  EXPECT_EQ(TreeGroups(), (QStringList{"A", "B", "Plan"}));
}

}  // namespace
}  // namespace folion::testing
