#pragma once

#include <QPoint>
#include <QWidget>

class QToolBar;
class QToolButton;

namespace folion {

// The caption strip of a floating toolbar: its title and a close button.
// Qt floats a toolbar as a frameless tool window with neither, so the strip
// lives inside the toolbar, shown only while it floats, and the toolbar keeps
// room for it above its buttons. Dragging the strip moves the toolbar.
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
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetFloating(bool floating);
  void Place();
  int CaptionHeight() const;

  QToolBar& bar_;
  QToolButton* close_;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace folion
