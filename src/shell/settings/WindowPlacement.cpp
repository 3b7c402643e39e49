/*
 * Stores a window's rectangle and its normal, minimized or maximized state in the form's settings
 * group, and puts them back later. Restoring lays the stored values over the window's present
 * rectangle, picks the screen it overlaps most, and pulls it inside that screen before the state
 * is applied. Both directions work on the normal rectangle, so a maximized window also keeps the
 * size it returns to.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "FormSettings.h"
#include "SettingsValues.h"

namespace folion {

namespace settings {

QRect FitInto(QRect r, const QRect& area) {
  if (area.isEmpty()) return r;
  r.setWidth(std::min(r.width(), area.width()));
  r.setHeight(std::min(r.height(), area.height()));
  // The size was cut first, so the rectangle can satisfy all four edges. With an area of x 0 to
  // 1919, a rectangle at left 1800 and 400 wide ends at 2199; moveRight(1919) puts its left at
  // 1520.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

QRect ScreenAreaFor(const QRect& r) {
  QRect best;
  qint64 bestOverlap = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect overlap = screen->availableGeometry().intersected(r);
    const qint64 size = qint64(overlap.width()) * overlap.height();
    // On equal overlaps the screen listed first stays chosen.
    if (!overlap.isEmpty() && size > bestOverlap) {
      bestOverlap = size;
      best = screen->availableGeometry();
    }
  }
  if (best.isNull()) {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
      best = primary->availableGeometry();
    }
  }
  return best;
}

}  // namespace settings

using namespace settings;

void TFormSettings::RestorePlacement(QWidget& window) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(formName_));
  const auto left = ReadInteger(s, QStringLiteral("Left"));
  const auto top = ReadInteger(s, QStringLiteral("Top"));
  const auto width = ReadInteger(s, QStringLiteral("Width"));
  const auto height = ReadInteger(s, QStringLiteral("Height"));
  const auto state = ReadInteger(s, QStringLiteral("State"));
  s.endGroup();

  // One stored value is enough; the missing ones keep the window's own. A width or height of zero
  // or less counts as missing, while a negative position is accepted, since a screen may lie left
  // of or above the primary one.
  if (left || top || (width && *width > 0) || (height && *height > 0)) {
    QRect r = window.normalGeometry();
    if (!r.isValid()) r = window.geometry();
    if (left) r.moveLeft(*left);
    if (top) r.moveTop(*top);
    if (width && *width > 0) r.setWidth(*width);
    if (height && *height > 0) r.setHeight(*height);
    window.setGeometry(FitInto(r, ScreenAreaFor(r)));
  }
  if (state) {
    // Only these two flags are replaced; others, such as full screen, survive.
    Qt::WindowStates states = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (*state) {
      case wsNormal:
        window.setWindowState(states);
        break;
      case wsMinimized:
        window.setWindowState(states | Qt::WindowMinimized);
        break;
      case wsMaximized:
        window.setWindowState(states | Qt::WindowMaximized);
        break;
      default:
        break;
    }
  }
}

void TFormSettings::WritePlacement(const QWidget& window) const {
  QRect normal = window.normalGeometry();
  if (!normal.isValid()) normal = window.geometry();
  // Minimized is tested first, so a window that is both is stored as minimized.
  const TWindowState state = window.isMinimized()   ? wsMinimized
                             : window.isMaximized() ? wsMaximized
                                                    : wsNormal;
  QSize screen;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->size();

  QSettings s = OpenStore();
  s.beginGroup(GroupOf(formName_));
  s.setValue(QStringLiteral("Left"), normal.left());
  s.setValue(QStringLiteral("Top"), normal.top());
  s.setValue(QStringLiteral("Width"), normal.width());
  s.setValue(QStringLiteral("Height"), normal.height());
  s.setValue(QStringLiteral("State"), static_cast<int>(state));
  s.setValue(QStringLiteral("ScreenRes"),
             QString::asprintf("%dx%d", screen.width(), screen.height()));
  s.endGroup();
}

}  // namespace folion
