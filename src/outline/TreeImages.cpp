#include "TreeImages.h"

#include <QString>
#include <array>

namespace folion {

QIcon TreeImage(int index) {
  static const std::array<QIcon, kTreeImageCount> images = [] {
    static const char* const kColours[] = {"yellow", "red", "green", "blue", "magenta", "cyan"};
    std::array<QIcon, kTreeImageCount> list;
    int i = 0;
    for (const char* colour : kColours) {
      for (const char* state : {"closed", "open"}) {
        list[static_cast<std::size_t>(i++)] =
            QIcon(QStringLiteral(":/outline/images/folder-%1-%2.svg").arg(QLatin1String(colour), QLatin1String(state)));
      }
    }
    list[kPageImage] = QIcon(QStringLiteral(":/outline/images/page.svg"));
    return list;
  }();
  if (index < 0 || index >= kTreeImageCount) return {};
  return images[static_cast<std::size_t>(index)];
}

}  // namespace folion
