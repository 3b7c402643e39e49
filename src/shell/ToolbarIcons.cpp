/*
 * Renders one picture as an icon of five pixmaps from 16 to 64 px; if one fails, the whole icon
 * comes back empty.
 */
#include "ToolbarIcons.h"

#include <QPixmap>

#include "Pictures.h"

namespace folion {

QIcon ToolbarIcon(const QString& name) {
  const QString file = QStringLiteral(":/toolbar/%1.svg").arg(name);
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64}) {
    const QImage image = RenderPicture(file, QSize(size, size));
    if (image.isNull()) return QIcon();
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace folion
