#pragma once

#include <QPlainTextEdit>

namespace folion {

// The page text box. It only lets in what the code page can hold: a character
// it cannot is typed, pasted or dropped as '?'. Tab types a tab. It keeps no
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

 signals:
  void KeyReleased();
  // Before the text changes with a cut, paste, drop or delete.
  void SingleEditBeginning();
  void MouseReleased();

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
