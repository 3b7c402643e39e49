#include "ToolbarIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace folion {

QIcon ToolbarIcon(const QString& name) {
  QSvgRenderer renderer(QStringLiteral(":/toolbar/%1.svg").arg(name));
  QIcon icon;
  if (!renderer.isValid()) return icon;
  for (const int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace folion
