#pragma once

#include <QRect>

namespace folion::settings {

// The rectangle moved, and shrunk where it must be, into `area`.
QRect FitInto(QRect r, const QRect& area);
// The screen area the rectangle should lie on: the screen holding most of it,
// or the primary screen when it is on none.
QRect ScreenAreaFor(const QRect& r);

}  // namespace folion::settings
