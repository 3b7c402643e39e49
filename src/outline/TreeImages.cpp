#include "TreeImages.h"

#include <QString>
#include <array>

namespace folion {

QIcon TreeImage(int index) {
  static const std::array<QIcon, kTreeImageCount> images = [] {
    static const char* const kColours[] = {"yellow", "red", "green", "blue", "magenta", "cyan"};
    // A selected node shows the same picture, not one the style tints.
    const auto picture = [](const QString& file) {
      QIcon icon;
      icon.addFile(file, QSize(), QIcon::Normal);
      icon.addFile(file, QSize(), QIcon::Selected);
      return icon;
    };
    std::array<QIcon, kTreeImageCount> list;
    int i = 0;
    for (const char* colour : kColours) {
      for (const char* state : {"closed", "open"}) {
        list[static_cast<std::size_t>(i++)] = picture(QStringLiteral(":/outline/images/folder-%1-%2.svg")
                                                          .arg(QLatin1String(colour), QLatin1String(state)));
      }
    }
    list[kPageImage] = picture(QStringLiteral(":/outline/images/page.svg"));
    return list;
  }();
  if (index < 0 || index >= kTreeImageCount) return {};
  return images[static_cast<std::size_t>(index)];
}

}  // namespace folion
