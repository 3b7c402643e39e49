#pragma once

#include <QPlainTextEdit>

#include "TextBoundary.h"
#include "TextCodec.h"

namespace folion {

// The page text box. It only lets in what the code page can hold: text typed,
// pasted or dropped is composed and brought to its nearest forms
// (TextBoundary.h), and a character the code page still cannot hold becomes
// '?', which CharactersLost reports. Tab types a tab. It keeps no
// undo of its own: Ctrl+Z and Ctrl+Y go to the window's commands.
class TPageTextEdit final : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TPageTextEdit(QWidget* parent = nullptr);

  // The disabled state shows the button face instead of the window colour.
  void SetBound(bool bound);
  // The colour of the text in either state; invalid: the system's.
  void SetTextColor(const QColor& color);
  QColor TextColor() const { return textColor_; }
  // The selection shows while the focus is elsewhere too (the find bar's).
  void SetSelectionAlwaysShown(bool shown);
  // True while a cut, paste, drop or delete changes the text: such a change
  // is one undo step, never merged with typing.
  bool SingleEdit() const { return single_ > 0; }
  void BeginSingleEdit() {
    if (single_++ == 0) emit SingleEditBeginning();
  }
  void EndSingleEdit() { --single_; }
  // Tells of characters a change could not store (nothing when none).
  void ReportLostCharacters(const TTextLoss& loss);

 signals:
  void KeyReleased();
  // Before the text changes with a cut, paste, drop or delete.
  void SingleEditBeginning();
  void MouseReleased();
  void CharactersLost(const folion::TTextLoss& loss);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void changeEvent(QEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;

 private:
  void SetTabStops();
  void UsePointSizedDocumentFont();
  void SetColours();
  // A combining mark typed right after a letter composes with it ("c", then
  // U+030C, is "č"); the letter and the mark are replaced as one. False when
  // the mark does not compose with what is before the caret into something
  // the code page holds.
  bool ComposeWithPrevious(const QString& typed);

  bool bound_ = false;
  QColor textColor_;
  bool selectionAlwaysShown_ = false;
  int single_ = 0;
};

// A cut, paste, drop or delete while it lives: one step of its own.
class TSingleEditScope final {
 public:
  explicit TSingleEditScope(TPageTextEdit& box) : box_(box) { box_.BeginSingleEdit(); }
  ~TSingleEditScope() { box_.EndSingleEdit(); }
  TSingleEditScope(const TSingleEditScope&) = delete;
  TSingleEditScope& operator=(const TSingleEditScope&) = delete;

 private:
  TPageTextEdit& box_;
};

}  // namespace folion
