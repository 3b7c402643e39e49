// Undo and redo of text edits through the window: the box takes only the
// range that changes and ends up showing exactly the record.
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

#include "CodePage1250.h"
#include "DocumentEditor.h"
#include "OutlineTestSupport.h"
#include "TextCodec.h"

namespace folion::test {
namespace {

// Enough text behind the edits that a reload of the box shows in the count
// of characters it changes.
std::string Tail() {
  std::string tail;
  for (int i = 0; i < 200; ++i) tail += "line " + std::to_string(i) + "\r\n";
  return tail;
}

// One step: typed into the box at a box position (a selection when anchor
// differs), or a replace of record bytes made beside the box.
struct TAction {
  int Anchor = -1;
  int Caret = -1;
  QString Typed;
  std::int32_t Offset = -1;
  std::int32_t Removed = 0;
  std::string Bytes;
};

TAction TypeAt(int anchor, int caret, const QString& typed) {
  return {anchor, caret, typed, -1, 0, {}};
}
TAction ReplaceBytes(std::int32_t offset, std::int32_t removed, std::string bytes) {
  return {-1, -1, {}, offset, removed, std::move(bytes)};
}

struct TCase {
  const char* Name;
  std::string Text;
  std::vector<TAction> Actions;
  // The first action rewrites every line break: its undo replaces the whole text.
  bool WholeFirst = false;
};

class UndoText : public TEditorFixture {
 protected:
  QPlainTextEdit* Box() const { return editor->PageText(); }
  // Two pages, the first showing text, and an empty history.
  void Show(const std::string& text) {
    editor->Editing().Reset([&](TAppDocument& filled) {
      FillDocument(filled, {{"G", {"p0", "p1"}, true}}, 0, 0);
      filled.Groups.Get(0).Items.Get(0).Text = text;
    });
    changed = 0;
    connection =
        QObject::connect(Box()->document(), &QTextDocument::contentsChange,
                         [this](int, int removed, int added) { changed += removed + added; });
  }
  void TearDown() override {
    QObject::disconnect(connection);
    TEditorFixture::TearDown();
  }
  // Every action is one step, however the typing would merge.
  void Run(const TAction& action) {
    TStepScope step(editor->Editing());
    if (action.Offset < 0) {
      QTextCursor cursor(Box()->document());
      cursor.setPosition(action.Anchor);
      cursor.setPosition(action.Caret, QTextCursor::KeepAnchor);
      Box()->setTextCursor(cursor);
      if (action.Typed == u"\n") {
        TypeKey(Qt::Key_Return);
      } else {
        Type(action.Typed);
      }
    } else {
      editor->Editing().ReplaceText(
          {{0, 0}, action.Offset, action.Removed, action.Bytes, TTextInput::tiSingle});
    }
  }
  // After an undo or redo: the box shows the record, and only a range of it
  // changed.
  ::testing::AssertionResult InStep(const std::string& expected, bool whole) {
    if (RecordText() != expected) return ::testing::AssertionFailure() << "record differs";
    if (BoxText() != RecordToBoxText(expected))
      return ::testing::AssertionFailure() << "box differs";
    if (!whole && changed > 100) {
      return ::testing::AssertionFailure() << "the box changed " << changed << " characters";
    }
    if (!MirrorsDocument()) return MirrorsDocument();
    return ::testing::AssertionSuccess();
  }

  int changed = 0;
  QMetaObject::Connection connection;
};

TEST_F(UndoText, UndoAndRedoReplaceOnlyTheRangeInTheBox) {
  const std::string czech = Utf8ToCp1250("žluťoučký kůň");
  const std::vector<TCase> cases = {
      {"typed at a line's end, CR LF",
       "ab\r\ncd\r\n" + Tail(),
       {TypeAt(2, 2, "x"), TypeAt(6, 6, "yz")}},
      {"typed over a selection across lines",
       "ab\r\ncd\r\nef\r\n" + Tail(),
       {TypeAt(1, 7, "Q"), TypeAt(0, 0, "\n")}},
      {"Czech letters",
       "ab\r\n" + Tail(),
       {TypeAt(1, 1, QString::fromUtf8("žluťoučký kůň")), TypeAt(0, 3, QString::fromUtf8("Ř"))}},
      {"a multi-line replace beside the box",
       "one\r\ntwo\r\nthree\r\n" + Tail(),
       {ReplaceBytes(3, 7, "\r\nA\r\nB\r\n" + czech), ReplaceBytes(0, 0, "\r\n\r\n")}},
      {"a replace that ends between CR and LF",
       "a\rb\r\nc\nd\r\n" + Tail(),
       {ReplaceBytes(4, 1, ""), ReplaceBytes(4, 0, "x"), ReplaceBytes(0, 3, "\n\r")}},
      {"a replace that starts between CR and LF",
       "ab\r\ncd\r\n" + Tail(),
       {ReplaceBytes(3, 3, "Z"), ReplaceBytes(3, 0, "\r\r")}},
      {"LF-only page", "ab\ncd\n" + Tail(), {TypeAt(2, 2, "x"), TypeAt(3, 5, "y")}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Show(c.Text);
    std::vector<std::string> states{RecordText()};
    for (const TAction& action : c.Actions) {
      Run(action);
      ASSERT_NE(RecordText(), states.back());
      states.push_back(RecordText());
    }
    ASSERT_EQ(BoxText(), RecordToBoxText(states.back()));
    for (std::size_t i = states.size() - 1; i > 0; --i) {
      changed = 0;
      editor->EditUndo();
      ASSERT_TRUE(InStep(states[i - 1], c.WholeFirst && i == 1)) << "undo to " << i - 1;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
      changed = 0;
      editor->EditRedo();
      ASSERT_TRUE(InStep(states[i], c.WholeFirst && i == 1)) << "redo to " << i;
    }
    // The box and the record stay in step for what is typed next.
    editor->EditUndo();
    Box()->moveCursor(QTextCursor::End);
    Type(QStringLiteral("\nend"));
    EXPECT_EQ(BoxText(), RecordToBoxText(RecordText()));
    EXPECT_EQ(RecordText().substr(RecordText().size() - 5), "\r\nend");
    QObject::disconnect(connection);
  }
}

TEST_F(UndoText, AnUndoOnAnotherPageShowsThatPage) {
  Show("first");
  Box()->moveCursor(QTextCursor::End);
  Type(QStringLiteral("!"));
  ClickNode(0, 1);
  editor->EditUndo();
  EXPECT_EQ(document.CurrentItem, 0);
  EXPECT_EQ(RecordText(), "first");
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(UndoText, UndoBringsBackTheSelectionWithItsDirection) {
  for (const bool backward : {true, false}) {
    SCOPED_TRACE(backward ? "backward" : "forward");
    Show("abcdef");
    Box()->setFocus();
    Box()->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    if (!backward) TypeKey(Qt::Key_Right);
    for (int i = 0; i < 3; ++i) TypeKey(backward ? Qt::Key_Left : Qt::Key_Right, Qt::ShiftModifier);
    Type(QStringLiteral("x"));
    ASSERT_EQ(RecordText(), backward ? "abcx" : "axef");
    editor->EditUndo();
    const QTextCursor cursor = Box()->textCursor();
    EXPECT_EQ(cursor.selectionStart(), backward ? 3 : 1);
    EXPECT_EQ(cursor.selectionEnd(), backward ? 6 : 4);
    EXPECT_EQ(cursor.position(), backward ? 3 : 4);
    // Shown afresh (another page and back), the record's selection has lost
    // nothing either.
    ClickNode(0, 1);
    ClickNode(0, 0);
    EXPECT_EQ(Box()->textCursor().position(), backward ? 3 : 4);
    EXPECT_EQ(Box()->textCursor().anchor(), backward ? 6 : 1);
  }
}

}  // namespace
}  // namespace folion::test
