#pragma once

#include <QPoint>
#include <QWidget>

class QToolBar;
class QToolButton;

namespace folion {

// The caption of a floating toolbar: its title and a close button. Qt floats
// a toolbar as a frameless tool window with neither. Qt's toolbar layout
// cannot be asked to leave room above the buttons, so the caption is a small
// frameless window of its own that sits on the toolbar's top edge and follows
// it; dragging it moves the toolbar, and dragging the toolbar's handle still
// docks it as usual.
class TToolbarFrame final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TToolbarFrame)
 public:
  explicit TToolbarFrame(QToolBar& bar);
  ~TToolbarFrame() override;

  QToolButton* CloseButton() const { return close_; }

 signals:
  // The user clicked the close button; the toolbar has hidden itself.
  void Closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Shown exactly while the toolbar floats and is visible.
  void Update();
  int CaptionHeight() const;

  QToolBar& bar_;
  QToolButton* close_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace folion
