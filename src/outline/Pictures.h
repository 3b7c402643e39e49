#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace folion {

// Pictures drawn from the program's SVG files. A build without an SVG
// renderer (the Windows one) carries them drawn at build time instead, as
// "<name without .svg>-<size>.png" beside where the SVG would be; the sizes
// are those the program shows and their doubles.

// The picture at exactly `size`; a null image when there is none.
QImage RenderPicture(const QString& svgFile, const QSize& size);

// Adds the picture to `icon` for `mode`, at every size it has.
void AddPicture(QIcon& icon, const QString& svgFile, QIcon::Mode mode = QIcon::Normal,
                QIcon::State state = QIcon::Off);

// False where SVG files other than the program's own cannot be drawn.
bool CanDrawAnySvg();

}  // namespace folion
