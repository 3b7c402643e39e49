#include <QPainter>
#include <QSvgRenderer>

#include "Pictures.h"

namespace folion {

QImage RenderPicture(const QString& svgFile, const QSize& size) {
  QSvgRenderer renderer(svgFile);
  if (!renderer.isValid() || size.isEmpty()) return QImage();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

void AddPicture(QIcon& icon, const QString& svgFile, QIcon::Mode mode, QIcon::State state) {
  // The SVG icon engine draws it afresh for every size asked for.
  icon.addFile(svgFile, QSize(), mode, state);
}

bool CanDrawAnySvg() { return true; }

}  // namespace folion
