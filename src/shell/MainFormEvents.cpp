// The main window's events: hints, showing, the close query and dropped files.
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include "Application.h"
#include "MainActions.h"
#include "MainForm.h"
#include "OutlineEditor.h"
#include "ToolbarFrame.h"

namespace folion {

std::optional<QString> FirstLocalFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return std::nullopt;
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  // A window manager stacks a tool window that was mapped before its main
  // window (a toolbar floating at the start) behind it; the floating toolbar
  // and its caption stay above.
  if (event->type() == QEvent::WindowActivate && standardBar_->isWindow() &&
      standardBar_->isVisible()) {
    standardBar_->raise();
    standardBarFrame_->raise();
  }
  return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::StatusTip:
      if (watched != standardBar_) break;
      ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!AcceptsDrop(drag->mimeData())) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!AcceptsDrop(drop->mimeData())) break;
      drop->acceptProposedAction();
      DropFiles(drop->mimeData());
      return true;
    }
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  laidOut_ = true;
  if (event->spontaneous()) return;
  barLayoutAtClose_.reset();
  if (showBarWithWindow_) {
    showBarWithWindow_ = false;
    // A tool window of the main window: the window manager keeps it above
    // the main window and leaves it where it was put.
    standardBar_->winId();
    if (QWindow* bar = standardBar_->windowHandle()) bar->setTransientParent(windowHandle());
    standardBar_->show();
  }
  FormShow();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Stays open unless the query completes and allows it; a failed save on the
  // way leaves the window open.
  event->ignore();
  RunCommand([&] {
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
  });
  // The layout as the user left it, taken while the window is still up: a
  // window manager unmaps a floating toolbar with its window, and read after
  // that the toolbar would count as hidden.
  if (event->isAccepted())
    barLayoutAtClose_ = TFormSettings::CaptureToolbarLayout(*this, *standardBar_);
}

bool TMainForm::AcceptsDrop(const QMimeData* data) const {
  return FirstLocalFile(data).has_value();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  if (!AcceptsDrop(event->mimeData())) return;
  event->acceptProposedAction();
  DropFiles(event->mimeData());
}

void TMainForm::DropFiles(const QMimeData* data) {
  const std::optional<QString> path = FirstLocalFile(data);
  if (!path) return;
  // Opened once the drop is over, so the drag source is not kept waiting by
  // the save question; its errors are shown like those of any other command.
  QMetaObject::invokeMethod(
      this, [this, file = *path] { RunCommand([&] { WMDropFiles(file); }); }, Qt::QueuedConnection);
}

}  // namespace folion
