#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "CodePage1250.h"
#include "DocumentEditor.h"
#include "OutlineTestSupport.h"
#include "PageTextBinding.h"
#include "PageTextEdit.h"
#include "TextCodec.h"

namespace folion::test {
namespace {

class PageText : public TEditorFixture {
 protected:
  // Two pages with the given texts, the first selected.
  void TwoPages(const std::string& first, const std::string& second = "other") {
    FillDocument(document, {{"G", {"p0", "p1"}, true}}, 0, 0);
    document.Groups.Get(0).Items.Get(0).Text = first;
    document.Groups.Get(0).Items.Get(1).Text = second;
    editor->RefreshView();
    document.Modified = false;
  }
  QPlainTextEdit* Box() const { return editor->PageText(); }
  void SetCursor(int anchor, int position) {
    QTextCursor cursor(Box()->document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    Box()->setTextCursor(cursor);
  }
  // The release of a key without text, as after moving with the keyboard.
  void ReleaseKey() { QTest::keyRelease(Box(), Qt::Key_Shift); }
  const TFLDItem& Page(int i) const { return document.Groups.Get(0).Items.Get(i); }
  // Drops text at the caret, as a drag from another program does.
  void Drop(const QString& text) {
    QMimeData data;
    data.setText(text);
    QWidget* viewport = Box()->viewport();
    const QPoint at = Box()->cursorRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
  }
};

TEST_F(PageText, TypingStoresTheWholeTextInTheRecordAtOnce) {
  TwoPages("ab");
  Box()->setFocus();
  Box()->moveCursor(QTextCursor::End);
  Type(QString::fromUtf8("čŽ"));
  TypeKey(Qt::Key_Return);
  TypeKey(Qt::Key_Tab);
  Type(QStringLiteral("x"));
  // In code page 1250 the two letters are the single bytes E8 and 8E. Return adds two bytes and
  // Tab stays a tab character.
  EXPECT_EQ(Page(0).Text, "ab\xE8\x8E\r\n\tx");
  EXPECT_TRUE(document.Modified);
  EXPECT_EQ(Page(1).Text, "other");
}

TEST_F(PageText, ShiftEnterIsAnOrdinaryLineBreak) {
  TwoPages("ab");
  Box()->moveCursor(QTextCursor::End);
  // By default Qt inserts U+2028 for this key, not a new paragraph. BoxText would leave that
  // character in place, so the comparison below also proves that it did not stay in the box.
  TypeKey(Qt::Key_Return, Qt::ShiftModifier);
  Type(QStringLiteral("c"));
  EXPECT_EQ(Page(0).Text, "ab\r\nc");
  EXPECT_EQ(BoxText(), QStringLiteral("ab\nc"));
}

TEST_F(PageText, WhatTheCodePageCannotHoldIsShownAndStoredAsQuestionMark) {
  const struct {
    const char* Name;
    const char* Typed;  // UTF-8
  } cases[] = {
      {"Cyrillic", "Ж"},
      {"Chinese", "中"},
      {"emoji, two UTF-16 units", "😀"},
  };
  // Composed text arrives as one commit string and not as key presses, so both ways into the box
  // are tried. The emoji must give one question mark, not one for each UTF-16 unit.
  for (const bool inputMethod : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (inputMethod ? ", from an input method" : ", typed"));
      TwoPages("a");
      Box()->moveCursor(QTextCursor::End);
      if (inputMethod) {
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8(c.Typed));
        QApplication::sendEvent(Box(), &composed);
        EXPECT_EQ(BoxText(), QStringLiteral("a?"));  // shown so at once
      } else {
        Type(QString::fromUtf8(c.Typed));
      }
      // One more letter shows that the caret stands behind the question mark after the
      // replacement.
      Type(QStringLiteral("b"));
      EXPECT_EQ(BoxText(), QStringLiteral("a?b"));
      EXPECT_EQ(Page(0).Text, "a?b");
    }
  }
}

// Every way text comes into the box: composed, in the nearest form, and what
// the code page still cannot hold as '?', told of in a note.
TEST_F(PageText, TextComingInIsComposedOrLostAndTheLossIsTold) {
  enum TRoute { rTyped, rInputMethod, rPasted, rDropped };
  const struct {
    const char* Name;
    const char* Text;    // UTF-8
    const char* Stored;  // UTF-8 of the record's bytes after "a"
    bool Told;
  } cases[] = {
      {"decomposed caron", "c\u030Caj", "čaj", false},
      {"decomposed acute on a capital", "E\u0301", "É", false},
      {"comma below", "Ștefan", "Ştefan", false},
      {"narrow no-break space", "5\u202Fkm", "5\u00A0km", false},
      {"emoji", "😀", "?", true},
      {"Cyrillic", "Привет", "??????", true},
      {"a mark after nothing that composes", "\u0323", "?", true},
  };
  for (const TRoute route : {rTyped, rInputMethod, rPasted, rDropped}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " route " + std::to_string(route));
      TwoPages("a");
      Box()->setFocus();
      Box()->moveCursor(QTextCursor::End);
      QSignalSpy told(static_cast<TPageTextEdit*>(Box()), &TPageTextEdit::CharactersLost);
      const QString text = QString::fromUtf8(c.Text);
      if (route == rTyped) {
        Type(text);
      } else if (route == rInputMethod) {
        // A decomposed letter comes as its letter, then its mark.
        for (qsizetype i = 0; i < text.size(); ++i) {
          QInputMethodEvent composed;
          const qsizetype width = text[i].isHighSurrogate() ? 2 : 1;
          composed.setCommitString(text.mid(i, width));
          QApplication::sendEvent(Box(), &composed);
          i += width - 1;
        }
        // The pass of the event loop the commits came in ends.
        QCoreApplication::processEvents();
      } else if (route == rPasted) {
        QApplication::clipboard()->setText(text);
        editor->EditPaste();
      } else {
        Drop(text);
      }
      const std::string stored = "a" + Utf8ToCp1250(c.Stored);
      EXPECT_EQ(Page(0).Text, stored);
      EXPECT_EQ(BoxText(), BytesToQString(stored));
      // Typed one key at a time, each lost character is told of as it comes.
      EXPECT_EQ(!told.isEmpty(), c.Told);
      std::size_t lost = 0;
      for (const QList<QVariant>& signal : told) lost += signal.at(0).value<TTextLoss>().Count;
      EXPECT_EQ(lost, static_cast<std::size_t>(std::count(stored.begin(), stored.end(), '?')));
    }
  }
}

// Every letter of the code page typed as its base letter and then its mark,
// as a keyboard without that letter sends it, is stored as the letter; and
// every printable character of the code page, pasted, comes back unchanged.
TEST_F(PageText, EveryCharacterOfTheCodePageTypedDecomposedOrPastedIsStoredAsItself) {
  int decomposed = 0;
  for (int b = 0x20; b < 256; ++b) {
    const QString letter(QChar(Cp1250ToUnicode(static_cast<std::uint8_t>(b))));
    const QString keys = letter.normalized(QString::NormalizationForm_D);
    if (keys.size() < 2) continue;
    ++decomposed;
    SCOPED_TRACE(b);
    TwoPages("");
    Box()->setFocus();
    Type(keys);
    EXPECT_EQ(Page(0).Text, std::string(1, static_cast<char>(b)));
    EXPECT_EQ(BoxText(), letter);
  }
  EXPECT_EQ(decomposed, 76);

  std::string all;
  for (int b = 0x20; b < 256; ++b) {
    // The C1 controls of the five undefined bytes are no text to paste.
    const char16_t c = Cp1250ToUnicode(static_cast<std::uint8_t>(b));
    if (c != 0x7F && (c < 0x7F || c >= 0xA0)) all += static_cast<char>(b);
  }
  all += " abc ?";
  TwoPages("");
  Box()->setFocus();
  QSignalSpy told(static_cast<TPageTextEdit*>(Box()), &TPageTextEdit::CharactersLost);
  QApplication::clipboard()->setText(BytesToQString(all));
  editor->EditPaste();
  EXPECT_EQ(Page(0).Text, all);
  EXPECT_TRUE(told.isEmpty());
}

TEST_F(PageText, APasteThatLosesCharactersIsOneStepUndoneAtOnce) {
  TwoPages(Utf8ToCp1250("před"));
  Box()->moveCursor(QTextCursor::End);
  QSignalSpy told(static_cast<TPageTextEdit*>(Box()), &TPageTextEdit::CharactersLost);
  QApplication::clipboard()->setText(QString::fromUtf8(" smajlík 😀 Привет €"));
  editor->EditPaste();
  EXPECT_EQ(Page(0).Text, Utf8ToCp1250("před smajlík ? ?????? €"));
  ASSERT_EQ(told.size(), 1);
  const auto loss = told.at(0).at(0).value<TTextLoss>();
  EXPECT_EQ(loss.Count, 7U);
  EXPECT_EQ(loss.Sample, U"😀Прив");
  EXPECT_TRUE(loss.More);
  editor->EditUndo();
  EXPECT_EQ(Page(0).Text, Utf8ToCp1250("před"));
  EXPECT_EQ(BoxText(), QString::fromUtf8("před"));
  editor->EditRedo();
  EXPECT_EQ(Page(0).Text, Utf8ToCp1250("před smajlík ? ?????? €"));
}

TEST_F(PageText, PastedTextIsStoredWithCrLfAndQuestionMarks) {
  TwoPages("[]");
  SetCursor(1, 1);
  // Three kinds of break are mixed here: CR LF, a lone LF and U+2028. Each must become one break
  // in the box and CR LF in the record.
  QApplication::clipboard()->setText(QString::fromUtf8("ř\r\nЖ\n😀\u2028e"));
  editor->EditPaste();
  EXPECT_EQ(BoxText(), QString::fromUtf8("[ř\n?\n?\ne]"));
  EXPECT_EQ(Page(0).Text, "[\xF8\r\n?\r\n?\r\ne]");
  EXPECT_TRUE(document.Modified);
}

// Switching away and back, or releasing a key, must not write the box's version over the original
// bytes, because the box cannot tell a lone LF from CR LF.
TEST_F(PageText, TextsThatAreNotCanonicalStayAsTheyAreUntilEdited) {
  const struct {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"lone LF", "a\nb"},
      {"lone CR", "a\rb"},
      {"trailing CR", "ab\r"},
      {"LF CR", "a\n\rb"},
      {"no-break space",
       "a\xA0"
       "b"},
      {"undefined bytes", "\x81\x83\x88\x90\x98"},
      {"NUL", std::string("a\0b", 3)},
      {"every byte",
       [] {
         std::string all;
         for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
         return all;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TwoPages(c.Text);
    editor->TreeNextNode();
    editor->TreePrevNode();
    ReleaseKey();
    EXPECT_EQ(Page(0).Text, c.Text);
    EXPECT_FALSE(document.Modified);
    // The first edit gives the text back with CR LF breaks.
    Box()->moveCursor(QTextCursor::End);
    Type(QStringLiteral("!"));
    // The expected value is the original text taken to the box and back. For "a\nb" this gives
    // "a\r\nb!", so the untouched lone LF changes too.
    EXPECT_EQ(Page(0).Text, BoxToRecordText(RecordToBoxText(c.Text)) + "!");
    EXPECT_TRUE(document.Modified);
  }
}

// In "ab\r\ncd" the c is at box position 3 but at byte 4. A selection from 1 to 4 in the box
// therefore covers bytes 1 to 5 and has length 4. The start is the lower end whichever way the
// selection was made, so the direction is not kept.
TEST_F(PageText, CaretAndSelectionAreStoredInRecordBytes) {
  const struct {
    const char* Name;
    std::string Text;
    int Anchor, Position;  // in the box
    std::int32_t SelStart, SelLength;
  } cases[] = {
      {"caret at the start", "ab\r\ncd", 0, 0, 0, 0},
      {"caret after a break counts CR LF as two", "ab\r\ncd", 3, 3, 4, 0},
      {"selection across a break", "ab\r\ncd", 1, 4, 1, 4},
      {"selection made backwards", "ab\r\ncd", 4, 1, 1, 4},
      {"caret at the end", "ab\r\ncd\r\n", 6, 6, 8, 0},
      {"Czech letters and tabs are one byte", "\xE8\t\x9A\r\n\xED", 4, 5, 5, 1},
      {"lone LF is one byte", "a\nb\r\nc", 4, 5, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TwoPages(c.Text);
    SetCursor(c.Anchor, c.Position);
    ReleaseKey();
    EXPECT_EQ(Page(0).SelStart, c.SelStart);
    EXPECT_EQ(Page(0).SelLength, c.SelLength);
    EXPECT_FALSE(document.Modified);
  }
}

TEST_F(PageText, StoredCaretAndSelectionAreRestoredInBoxPositions) {
  const struct {
    const char* Name;
    std::string Text;
    std::int32_t SelStart, SelLength;
    int Start, End;  // the box's selection
  } cases[] = {
      {"caret after a break", "ab\r\ncd", 4, 0, 3, 3},
      {"selection across a break", "ab\r\ncd", 1, 4, 1, 4},
      {"offset inside CR LF is before the break", "ab\r\ncd", 3, 0, 2, 2},
      {"start beyond the end is the end", "ab\r\ncd", 100, 0, 5, 5},
      {"length beyond the end ends at the end", "ab\r\ncd", 1, 100, 1, 5},
      {"lone LF is one byte", "a\nb\r\nc", 5, 1, 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The position starts on the other page, so that the caret values can be written before
    // TreePrevNode loads the page they belong to.
    FillDocument(document, {{"G", {"p0", "p1"}, true}}, 0, 1);
    TFLDItem& page = document.Groups.Get(0).Items.Get(0);
    page.Text = c.Text;
    page.SelStart = c.SelStart;
    page.SelLength = c.SelLength;
    editor->RefreshView();
    editor->TreePrevNode();
    const QTextCursor cursor = Box()->textCursor();
    EXPECT_EQ(cursor.selectionStart(), c.Start);
    EXPECT_EQ(cursor.selectionEnd(), c.End);
    EXPECT_EQ(page.SelStart, c.SelStart);  // loading stores nothing
    EXPECT_EQ(page.SelLength, c.SelLength);
  }
}

// The box text is "one\ntwo\nthree", with its end at 13. One step left gives 12, column 4 of the
// last line, and one up gives 7, the end of "two". The selection 7 to 13 has one break before it
// and one inside, so it is stored as start 8 and length 7.
TEST_F(PageText, SwitchingBackRestoresTheLastReleasedCaret) {
  TwoPages("one\r\ntwo\r\nthree", "x\r\ny");
  Box()->setFocus();
  Box()->moveCursor(QTextCursor::End);
  QTest::keyClick(Box(), Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(Box(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_FALSE(document.Modified);
  const std::int32_t start = Page(0).SelStart;
  const std::int32_t length = Page(0).SelLength;
  // From the end one left, then up: the line "two" is shorter, so its end.
  EXPECT_EQ(start, 8);
  EXPECT_EQ(length, 7);
  ClickNode(0, 1);
  SetCursor(2, 3);
  ReleaseKey();
  ClickNode(0, 0);
  EXPECT_EQ(Box()->textCursor().selectionStart(), 7);
  EXPECT_EQ(Box()->textCursor().selectionEnd(), 13);
  ClickNode(0, 1);
  EXPECT_EQ(Box()->textCursor().selectionStart(), 2);
  // The y is at box position 2 but at byte 3, after CR LF.
  EXPECT_EQ(Page(1).SelStart, 3);
  EXPECT_EQ(Page(1).SelLength, 1);
}

TEST_F(PageText, AMouseClickInTheBoxStoresTheCaret) {
  TwoPages("abc");
  QTest::mouseClick(
      Box()->viewport(), Qt::LeftButton, Qt::NoModifier,
      Box()->cursorRect(QTextCursor(Box()->document()->findBlock(0))).center() + QPoint(0, 0));
  // The caret is moved away from the end first, so that the 3 expected below can only come from
  // the second click.
  SetCursor(2, 2);
  QTest::mouseClick(Box()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Box()->viewport()->rect().bottomRight() - QPoint(5, 5));
  EXPECT_EQ(Page(0).SelStart, 3);  // below the text: the end
  EXPECT_EQ(Page(0).SelLength, 0);
  EXPECT_FALSE(document.Modified);
}

TEST_F(PageText, AGroupHasATextOfItsOwn) {
  // An item of -1 puts the position on the group, so the typed letter must go to the group's text
  // and leave its page empty.
  FillDocument(document, {{"G", {"p0"}, true}}, 0, -1);
  editor->RefreshView();
  Type(QStringLiteral("g"));
  EXPECT_EQ(document.Groups.Get(0).Text, "g");
  EXPECT_EQ(document.Groups.Get(0).Items.Get(0).Text, "");
}

TEST_F(PageText, EditCommandsChangeTheRecordThroughTheBox) {
  TwoPages("hello world");
  SetCursor(0, 5);
  editor->EditCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
  EXPECT_FALSE(document.Modified);
  editor->EditCut();
  EXPECT_EQ(Page(0).Text, " world");
  EXPECT_TRUE(document.Modified);
  Box()->moveCursor(QTextCursor::End);
  editor->EditPaste();
  EXPECT_EQ(Page(0).Text, " worldhello");
  SetCursor(0, 1);
  editor->EditDelete();
  EXPECT_EQ(Page(0).Text, "worldhello");
  // Unlike the Delete key, the command must not remove the character after the caret when there is
  // no selection.
  SetCursor(2, 2);  // nothing selected: nothing to delete
  editor->EditDelete();
  EXPECT_EQ(Page(0).Text, "worldhello");
  editor->EditSelectAll();
  EXPECT_EQ(Box()->textCursor().selectionStart(), 0);
  EXPECT_EQ(Box()->textCursor().selectionEnd(), 10);
  // The commands store no caret; the next release in the box does.
  EXPECT_EQ(Page(0).SelStart, 0);
  EXPECT_EQ(Page(0).SelLength, 0);
  editor->EditDelete();
  EXPECT_EQ(Page(0).Text, "");
  EXPECT_TRUE(MirrorsDocument());
}

TEST_F(PageText, EditCommandsActOnANameBeingEdited) {
  TwoPages("page text");
  // The selection in the box is there to catch a command sent to the wrong control: a cut would
  // then take "page" out of the text.
  SetCursor(0, 4);
  QApplication::clipboard()->setText(QStringLiteral("clip"));
  editor->TreeRename();
  auto* name = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(name->text(), QStringLiteral("p0"));

  editor->EditSelectAll();
  EXPECT_EQ(name->selectedText(), QStringLiteral("p0"));
  editor->EditCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("p0"));
  editor->EditCut();
  EXPECT_EQ(name->text(), QString());
  // The clipboard now holds "p0" from the copy and the cut, no longer "clip", so two pastes give
  // the name twice.
  editor->EditPaste();
  editor->EditPaste();
  EXPECT_EQ(name->text(), QStringLiteral("p0p0"));
  name->setSelection(0, 2);
  editor->EditDelete();
  EXPECT_EQ(name->text(), QStringLiteral("p0"));
  name->setCursorPosition(0);  // nothing selected: nothing to delete
  editor->EditDelete();
  EXPECT_EQ(name->text(), QStringLiteral("p0"));

  EXPECT_EQ(Page(0).Text, "page text");
  EXPECT_EQ(BoxText(), QStringLiteral("page text"));
  EXPECT_EQ(Box()->textCursor().selectionEnd(), 4);
  EXPECT_FALSE(document.Modified);
}

TEST_F(PageText, EditCommandsWithoutPositionStoreNothing) {
  // With no groups there is no record to write to. The clipboard must keep its text as well, since
  // a cut without a selection has nothing to put there.
  FillDocument(document, {});
  editor->RefreshView();
  QApplication::clipboard()->setText(QStringLiteral("clip"));
  editor->EditPaste();
  editor->EditSelectAll();
  editor->EditCut();
  editor->EditDelete();
  EXPECT_TRUE(BoxText().isEmpty());
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip"));
}

TEST_F(PageText, LoadingARecordNeverCountsAsAnEdit) {
  TwoPages("first", "second");
  // Each switch fills the box with other text, which changes its contents as typing does. The
  // editor has to tell the two apart, or browsing would mark the document as modified.
  for (int i = 0; i < 3; ++i) {
    editor->TreeNextNode();
    editor->TreePrevNode();
  }
  editor->RefreshView();
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(Page(0).Text, "first");
  EXPECT_EQ(Page(1).Text, "second");
}

// The text edits the editor reports, as a journal records them.
class TRecordedEdits final : public TEditObserver {
 public:
  void Applied(const TEdit& edit) override {
    if (edit.Kind != TEditKind::ekReplaceText && edit.Kind != TEditKind::ekSetSelection) return;
    TEdit copy;
    copy.Kind = edit.Kind;
    copy.Group = edit.Group;
    copy.Item = edit.Item;
    copy.Offset = edit.Offset;
    copy.Removed = edit.Removed;
    copy.Bytes = edit.Bytes;
    copy.SelStart = edit.SelStart;
    copy.SelLength = edit.SelLength;
    copy.SelBackward = edit.SelBackward;
    copy.Position = edit.Position;
    Edits.push_back(std::move(copy));
  }
  std::vector<TEdit> Edits;
};

// Keys that arrive in one pass of the event loop reach the editor together.
// What they leave is what the same keys leave one pass each: the text, the
// caret, the steps of undo, and the edits a journal records (replayed onto
// the text they began on).
TEST_F(PageText, ABurstOfKeysEndsAsTheSameKeysOneByOne) {
  struct TKey {
    Qt::Key Key;
    QString Text;
  };
  const TKey back{Qt::Key_Backspace, {}};
  const TKey del{Qt::Key_Delete, {}};
  const TKey enter{Qt::Key_Return, QStringLiteral("\r")};
  const auto letters = [](const char* utf8) {
    std::vector<TKey> keys;
    for (const QChar c : QString::fromUtf8(utf8)) keys.push_back({Qt::Key_unknown, QString(c)});
    return keys;
  };
  const auto join = [](std::vector<std::vector<TKey>> parts) {
    std::vector<TKey> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
  };
  const std::string start = "first line\r\nsecond line\r\nthird";
  const struct {
    const char* Name;
    int Caret;  // box position
    std::vector<TKey> Keys;
  } cases[] = {
      {"letters at the end", 35, letters("dopsáno")},
      {"letters and breaks in the middle", 14,
       join({letters("ab"), {enter}, letters("čd"), {enter}})},
      {"backspaces over what was typed and before it", 14,
       join({letters("xyz"), {back, back, back, back, back}, letters("q")})},
      {"Delete ahead, then letters", 5, join({{del, del, del}, letters("ř"), {del}})},
      {"at the very start", 0, join({letters("na začátek"), {enter}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    struct TResult {
      std::string Text;
      std::int32_t SelStart = 0;
      std::vector<std::string> UndoneTo;
      std::string Replayed;
    } results[2];
    for (const bool burst : {false, true}) {
      TwoPages(start);
      TRecordedEdits recorded;
      editor->Editing().AddObserver(recorded);
      Box()->setFocus();
      SetCursor(c.Caret, c.Caret);
      for (const TKey& key : c.Keys) {
        QTest::sendKeyEvent(QTest::Press, Box(), key.Key, key.Text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, Box(), key.Key, key.Text, Qt::NoModifier);
        if (!burst) QCoreApplication::processEvents();
      }
      QCoreApplication::processEvents();
      editor->Editing().RemoveObserver(recorded);
      TResult& result = results[burst ? 1 : 0];
      result.Text = Page(0).Text;
      result.SelStart = Page(0).SelStart;
      ASSERT_EQ(BoxToRecordText(Box()->document()->toRawText()), result.Text);

      TAppDocument replayed;
      FillDocument(replayed, {{"G", {"p0", "p1"}, true}}, 0, 0);
      replayed.Groups.Get(0).Items.Get(0).Text = start;
      TDocumentEditor replay(replayed);
      for (TEdit& edit : recorded.Edits) replay.Apply(std::move(edit));
      result.Replayed = replayed.Groups.Get(0).Items.Get(0).Text;

      while (editor->Editing().CanUndo()) {
        editor->EditUndo();
        result.UndoneTo.push_back(Page(0).Text);
      }
    }
    EXPECT_NE(results[0].Text, start);
    EXPECT_EQ(results[1].Text, results[0].Text);
    EXPECT_EQ(results[1].SelStart, results[0].SelStart);
    EXPECT_EQ(results[1].Replayed, results[0].Text);
    EXPECT_EQ(results[0].Replayed, results[0].Text);
    EXPECT_EQ(results[1].UndoneTo, results[0].UndoneTo);
    ASSERT_FALSE(results[0].UndoneTo.empty());
    EXPECT_EQ(results[0].UndoneTo.back(), start);
  }
}

// Every edit of the box, wherever it happens and whatever it spans, leaves the
// record holding exactly the box's text once the pass of the event loop it
// came in has ended.
TEST_F(PageText, RecordFollowsEveryKindOfEdit) {
  TwoPages("start\r\nline two\r\n\r\nend");
  QRandomGenerator random(20240611);
  const QString pieces[] = {QStringLiteral("x"),
                            QStringLiteral("\n"),
                            QString::fromUtf8("čř"),
                            QStringLiteral("a\nb\n"),
                            QString::fromUtf8("Ж"),
                            QStringLiteral("\t"),
                            QString(),
                            QString::fromUtf8("😀\n")};
  Box()->setFocus();
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const int length = Box()->document()->characterCount() - 1;
    const int a = random.bounded(length + 1);
    const int b = random.bounded(length + 1);
    switch (random.bounded(6)) {
      case 0: {  // replace a range through the cursor
        SetCursor(a, b);
        Box()->textCursor().insertText(pieces[random.bounded(8)]);
        break;
      }
      case 1:
        SetCursor(a, a);
        TypeKey(random.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete);
        break;
      case 2:
        SetCursor(a, b);
        TypeKey(Qt::Key_Return);
        break;
      case 3:
        SetCursor(a, b);
        Type(pieces[random.bounded(8)].left(1));
        break;
      case 4:
        Box()->document()->undo();
        break;
      case 5:
        Box()->document()->redo();
        break;
    }
    ReleaseKey();
    // Edits that come in one pass of the event loop reach the record
    // together when it ends: sometimes several pile up first.
    if (random.bounded(3) == 0) continue;
    QCoreApplication::processEvents();
    ASSERT_EQ(Page(0).Text, BoxToRecordText(Box()->document()->toRawText()));
    const QTextCursor cursor = Box()->textCursor();
    ASSERT_EQ(Page(0).SelStart, BoxToRecordOffset(Page(0).Text, cursor.selectionStart()));
    ASSERT_EQ(Page(0).SelStart + Page(0).SelLength,
              BoxToRecordOffset(Page(0).Text, cursor.selectionEnd()));
  }
  EXPECT_EQ(Page(1).Text, "other");
}

// The text colour the box is given survives switching between records and
// through the empty state, with the background of each state; the hidden
// selection shows in the same colour. An invalid colour is the system's.
TEST_F(PageText, ATextColourGivenToTheBoxSurvivesEveryState) {
  TwoPages("a", "b");
  const QColor red(200, 0, 0);
  const QColor system = QApplication::palette().color(QPalette::Active, QPalette::Text);
  editor->SetPageTextColor(red);
  // The steps run in order, each starting from the state the one before it left: the empty
  // document of the second step is what the third adds a group to.
  const struct {
    const char* Name;
    std::function<void()> Step;
    QPalette::ColorRole Background;
    QColor Text;
    QColor Stored;  // what the window persists
  } steps[] = {
      {"another page", [&] { editor->TreeNextNode(); }, QPalette::Base, red, red},
      {"no position",
       [&] {
         FillDocument(document, {});
         editor->RefreshView();
       },
       QPalette::Button, red, red},
      {"a position again", [&] { editor->TreeAddGroup(); }, QPalette::Base, red, red},
      {"the system colour", [&] { editor->SetPageTextColor(QColor()); }, QPalette::Base, system,
       QColor()},
      {"the system colour, another position", [&] { editor->TreeAddGroup(); }, QPalette::Base,
       system, QColor()},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Step();
    // The inactive colours apply while the window lacks focus, so setting the active group alone
    // would make the text change colour then.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
      EXPECT_EQ(Box()->palette().color(group, QPalette::Text), step.Text);
    }
    EXPECT_EQ(Box()->palette().color(QPalette::Inactive, QPalette::HighlightedText), step.Text);
    EXPECT_EQ(Box()->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Active, step.Background));
    // With the system colour in use the stored value stays invalid, although the palette holds a
    // real colour.
    EXPECT_EQ(editor->PageTextColor(), step.Stored);
  }
}

TEST_F(PageText, FontDialogAppliesAndConfirms) {
  const QFont initial = editor->PageTextFont();
  EXPECT_EQ(initial.family(), QStringLiteral("Courier New"));
  EXPECT_EQ(initial.pixelSize(), 13);
  EXPECT_FALSE(editor->PageTextColor().isValid());
  // The two choices differ in family, size and colour, so a value left over from the first dialog
  // would show after the second.
  const TFontChoice applied{QFont(QStringLiteral("Serif"), 20), QColor(0x80, 0, 0)};
  QFont chosenFont(QStringLiteral("Sans"), 9);
  chosenFont.setItalic(true);
  chosenFont.setStrikeOut(true);
  const TFontChoice chosen{chosenFont, QColor(0, 0, 0x80)};

  prompts.FontAnswers.push_back({{applied}, std::nullopt});  // Apply, then Cancel
  editor->OptionsFont();
  // The dialog must open with the current settings, here the initial font and an invalid colour
  // for the system's. Cancel does not take back what Apply has already set.
  EXPECT_EQ(prompts.FontDialogs.back(), (TFontChoice{initial, QColor()}));
  EXPECT_EQ(editor->PageTextFont(), applied.Font);
  EXPECT_EQ(editor->PageTextColor(), applied.Color);
  EXPECT_EQ(Box()->palette().color(QPalette::Active, QPalette::Text), applied.Color);

  prompts.FontAnswers.push_back({{}, chosen});
  editor->OptionsFont();
  // The second dialog opens with what the first one applied, though that one ended in Cancel.
  EXPECT_EQ(prompts.FontDialogs.back(), applied);
  EXPECT_EQ(editor->PageTextFont(), chosen.Font);
  EXPECT_EQ(editor->PageText()->font(), chosen.Font);
  EXPECT_EQ(editor->PageTextColor(), chosen.Color);
  EXPECT_EQ(Box()->palette().color(QPalette::Active, QPalette::Text), chosen.Color);
  // Tab stops follow the font: eight of its spaces.
  EXPECT_EQ(editor->PageText()->tabStopDistance(),
            8 * QFontMetricsF(editor->PageText()->font()).horizontalAdvance(QLatin1Char(' ')));

  // Cancelled without an Apply, nothing changes.
  prompts.FontAnswers.push_back({{}, std::nullopt});
  editor->OptionsFont();
  EXPECT_EQ(editor->PageTextFont(), chosen.Font);
  EXPECT_EQ(editor->PageTextColor(), chosen.Color);
  EXPECT_EQ(prompts.FontDialogs.size(), 3u);
  // Font and colour belong to the view, so changing them leaves the document unmodified.
  EXPECT_FALSE(document.Modified);
}

}  // namespace

}  // namespace folion::test

namespace folion::test {
namespace {

// A long page reaches the box in slices (made small here): the first at
// once, the rest from the event loop. Whatever happens meanwhile, the record
// and the box end up as with a page shown whole.
class SlicedPage : public TEditorFixture {
 protected:
  void SetUp() override {
    TEditorFixture::SetUp();
    TPageTextBinding::SetSliceBytes(64);
  }
  void TearDown() override {
    TPageTextBinding::SetSliceBytes(std::size_t{2} << 20);
    TEditorFixture::TearDown();
  }
  static std::string LongText() {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + " of the page\r\n";
    return text;
  }
  void Open(const std::string& first, std::int32_t caret = 0) {
    FillDocument(document, {{"G", {"p0", "p1"}, true}}, 0, 0);
    document.Groups.Get(0).Items.Get(0).Text = first;
    document.Groups.Get(0).Items.Get(0).SelStart = caret;
    document.Groups.Get(0).Items.Get(1).Text = "other";
    editor->RefreshView();
    document.Modified = false;
  }
  QPlainTextEdit* Box() const { return editor->PageText(); }
  const std::string& Page(int i) const { return document.Groups.Get(0).Items.Get(i).Text; }
  bool Partial() const {
    return BoxToRecordText(Box()->document()->toRawText()).size() < Page(0).size();
  }
  // Lets the event loop bring the rest.
  void Arrive() {
    for (int i = 0; i < 1000 && Partial(); ++i) QCoreApplication::processEvents();
  }
  ::testing::AssertionResult BoxIsRecord() const {
    const std::string box = BoxToRecordText(Box()->document()->toRawText());
    if (box == Page(0)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box: " << box << "\nrecord: " << Page(0);
  }
};

TEST_F(SlicedPage, TheRestArrivesAndTheCaretWithIt) {
  const std::string text = LongText();
  Open(text, 1000);
  ASSERT_TRUE(Partial());
  Arrive();
  EXPECT_TRUE(BoxIsRecord());
  EXPECT_EQ(BoxToRecordOffset(Page(0), Box()->textCursor().position()), 1000);
  EXPECT_FALSE(document.Modified);
}

TEST_F(SlicedPage, EditsBeforeTheRestArrivesLandWhereTheyWereMade) {
  const std::string text = LongText();
  enum TMeanwhile { mwType, mwBreakAndDelete, mwCommit, mwAwayAndBack };
  struct TCase {
    const char* Name;
    TMeanwhile Meanwhile;
    std::string Expected;
  };
  const TCase cases[] = {
      {"typing", mwType, "ab" + text},
      {"a break and a deletion", mwBreakAndDelete, "\r\n" + text.substr(1)},
      {"typing, then the record committed (as a save does)", mwCommit, "x" + text},
      {"typing, then away to the other page and back", mwAwayAndBack, "y" + text},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(text);
    Box()->setFocus();
    ASSERT_TRUE(Partial());
    switch (c.Meanwhile) {
      case mwType:
        Type(QStringLiteral("ab"));
        break;
      case mwBreakAndDelete:
        TypeKey(Qt::Key_Return);
        TypeKey(Qt::Key_Delete);
        break;
      case mwCommit:
        Type(QStringLiteral("x"));
        editor->CommitText();
        EXPECT_FALSE(Partial());
        break;
      case mwAwayAndBack:
        Type(QStringLiteral("y"));
        ClickNode(0, 1);
        EXPECT_EQ(Page(1), "other");
        ClickNode(0, 0);
        EXPECT_TRUE(Partial());
        break;
    }
    Arrive();
    EXPECT_EQ(Page(0), c.Expected);
    EXPECT_TRUE(BoxIsRecord());
    EXPECT_TRUE(document.Modified);
    // One step of typing, undone in the box as in the record.
    while (editor->Editing().CanUndo()) editor->EditUndo();
    EXPECT_EQ(Page(0), text);
    EXPECT_TRUE(BoxIsRecord());
  }
}

TEST_F(SlicedPage, AnUndoBeforeTheRestArrivesShowsTheWholeRecord) {
  const std::string text = LongText();
  Open(text);
  // A change made beside the box, at the end of the record.
  editor->Editing().ReplaceText({.Record = {0, 0},
                                 .Offset = static_cast<std::int32_t>(text.size()),
                                 .Removed = 0,
                                 .Inserted = "end",
                                 .Input = TTextInput::tiSingle});
  EXPECT_FALSE(Partial());
  EXPECT_EQ(Page(0), text + "end");
  EXPECT_TRUE(BoxIsRecord());
  editor->EditUndo();
  EXPECT_EQ(Page(0), text);
  EXPECT_TRUE(BoxIsRecord());

  // Typing undone while the rest is still to come.
  Open(text);
  Box()->setFocus();
  Type(QStringLiteral("zz"));
  ASSERT_TRUE(Partial());
  editor->EditUndo();
  EXPECT_EQ(Page(0), text);
  Arrive();
  EXPECT_TRUE(BoxIsRecord());
}

}  // namespace
}  // namespace folion::test
