#include "PageTextEdit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>

#include "TextCodec.h"

namespace folion {

namespace {

bool IsCombiningMark(QChar c) { return c.unicode() >= 0x300 && c.unicode() < 0x370; }

bool IsUndoKey(const QKeyEvent& key) {
  const QKeyCombination combination = key.keyCombination();
  return key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo) ||
         combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
         combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

}  // namespace

TPageTextEdit::TPageTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(false);
  setAccessibleName(QStringLiteral("Text stránky"));
  setAccessibleDescription(QStringLiteral("Text vybrané skupiny nebo stránky"));
  setUndoRedoEnabled(false);
  SetBound(false);
  SetTabStops();
  UsePointSizedDocumentFont();
}

void TPageTextEdit::UsePointSizedDocumentFont() {
  // A font given in pixels has no point size, and a screen reader would be
  // told "-1pt"; the text is laid out in the same font given in points, which
  // comes to the same pixels on this screen.
  const QFont given = font();
  if (given.pixelSize() <= 0) return;
  QFont points = given;
  points.setPointSizeF(given.pixelSize() * 72.0 / logicalDpiY());
  document()->setDefaultFont(points);
}

void TPageTextEdit::SetTabStops() {
  // A tab stop every eight characters, as in a plain system edit box.
  setTabStopDistance(8 * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
}

void TPageTextEdit::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    UsePointSizedDocumentFont();
    SetTabStops();
  }
}

void TPageTextEdit::SetBound(bool bound) {
  bound_ = bound;
  SetColours();
  setEnabled(bound);
}

void TPageTextEdit::SetTextColor(const QColor& color) {
  textColor_ = color;
  QPalette colours = palette();
  const QPalette system = QApplication::palette(this);
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // A chosen colour is for text that can be edited; disabled text stays grey.
    const bool chosen = color.isValid() && group != QPalette::Disabled;
    colours.setColor(group, QPalette::Text, chosen ? color : system.color(group, QPalette::Text));
  }
  setPalette(colours);
  SetColours();
}

void TPageTextEdit::SetSelectionAlwaysShown(bool shown) {
  selectionAlwaysShown_ = shown;
  SetColours();
}

void TPageTextEdit::SetColours() {
  // Only the background and the selection follow the state: the text colour
  // stays.
  QPalette colours = palette();
  const QColor base = QApplication::palette(this).color(QPalette::Active,
                                                        bound_ ? QPalette::Base : QPalette::Button);
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, base);
  }
  // The selection is not shown while the box has no focus, unless the find
  // bar is showing its hit there.
  if (selectionAlwaysShown_) {
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
      colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  } else {
    colours.setColor(QPalette::Inactive, QPalette::Highlight, base);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
  }
  setPalette(colours);
}

bool TPageTextEdit::event(QEvent* event) {
  // The box would claim the undo keys for itself even with its own undo off.
  if (event->type() == QEvent::ShortcutOverride && IsUndoKey(*static_cast<QKeyEvent*>(event))) {
    event->ignore();
    return true;
  }
  return QPlainTextEdit::event(event);
}

void TPageTextEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
    TSingleEditScope single(*this);
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // Shift+Enter would put a line separator in the text; it is a line break.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ShiftModifier)) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                    event->text(), event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).unicode() >= 0x20) {
    if (ComposeWithPrevious(text)) {
      event->accept();
      return;
    }
    TTextLoss loss;
    const QString storable = StorableText(text, &loss);
    if (storable != text) {
      QKeyEvent replaced(event->type(), event->key(), event->modifiers(), storable,
                         event->isAutoRepeat(), static_cast<ushort>(event->count()));
      QPlainTextEdit::keyPressEvent(&replaced);
      event->setAccepted(replaced.isAccepted());
      ReportLostCharacters(loss);
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TPageTextEdit::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  emit KeyReleased();
}

void TPageTextEdit::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  emit MouseReleased();
}

void TPageTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (event->preeditString().isEmpty() && event->replacementLength() == 0 &&
      ComposeWithPrevious(event->commitString())) {
    event->accept();
    return;
  }
  TTextLoss loss;
  const QString storable = StorableText(event->commitString(), &loss);
  if (storable == event->commitString()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent replaced(event->preeditString(), event->attributes());
  replaced.setCommitString(storable, event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&replaced);
  event->setAccepted(replaced.isAccepted());
  ReportLostCharacters(loss);
}

bool TPageTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasText();
}

void TPageTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  TTextLoss loss;
  QMimeData storable;
  storable.setText(StorableText(source->text(), &loss));
  {
    TSingleEditScope single(*this);
    QPlainTextEdit::insertFromMimeData(&storable);
  }
  ReportLostCharacters(loss);
}

bool TPageTextEdit::ComposeWithPrevious(const QString& typed) {
  if (typed.isEmpty() || !IsCombiningMark(typed.at(0)) || isReadOnly()) return false;
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection() || cursor.atBlockStart()) return false;
  cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
  const QString joined = cursor.selectedText() + typed;
  // Nothing composes: the mark goes in as any typed character does.
  if (joined.normalized(QString::NormalizationForm_C).size() >= joined.size()) return false;
  // A letter the code page lacks would take the one before with it: the
  // mark alone is lost then.
  TTextLoss loss;
  const QString composed = StorableText(joined, &loss);
  if (!loss.Empty()) return false;
  cursor.insertText(composed);
  setTextCursor(cursor);
  return true;
}

void TPageTextEdit::ReportLostCharacters(const TTextLoss& loss) {
  if (!loss.Empty()) emit CharactersLost(loss);
}

}  // namespace folion
