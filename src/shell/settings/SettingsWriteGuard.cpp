/*
 * Runs the write callback at most once per showing of the window. Closing, hiding and explicit
 * calls all meet in WriteNow, which spends armed_; a non-spontaneous show sets it again.
 */
#include "SettingsWriteGuard.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace folion {

TSettingsWriteGuard::TSettingsWriteGuard(QWidget& window, std::function<void()> write,
                                         QObject* parent)
    : QObject(parent), window_(&window), write_(std::move(write)) {
  window.installEventFilter(this);
}

TSettingsWriteGuard::~TSettingsWriteGuard() = default;

void TSettingsWriteGuard::WriteNow() {
  if (!armed_) return;
  // Disarmed before the call, so a hide or close raised from within write_ doesn't write a second
  // time.
  armed_ = false;
  if (write_) write_();
}

bool TSettingsWriteGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Close:
        if (closeWrites_) WriteNow();
        break;
      // Minimising hides and shows the window spontaneously; that is no
      // reason to write, nor to write again.
      case QEvent::Hide:
        if (!event->spontaneous()) WriteNow();
        break;
      case QEvent::Show:
        if (!event->spontaneous()) armed_ = true;
        break;
      default:
        break;
    }
  }
  // The base class returns false, so the window still receives the event.
  return QObject::eventFilter(watched, event);
}

}  // namespace folion
