#include "TreeImages.h"

#include <QString>
#include <array>

#include "Pictures.h"

namespace folion {

QIcon TreeImage(int index) {
  static const std::array<QIcon, kTreeImageCount> images = [] {
    static const char* const kColours[] = {"yellow", "red", "green", "blue", "magenta", "cyan"};
    // A selected node shows the same picture, not one the style tints; the
    // view asks for the "on" state while a group is expanded.
    const auto picture = [](const QString& file) {
      QIcon icon;
      for (const QIcon::State state : {QIcon::Off, QIcon::On})
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active})
          AddPicture(icon, file, mode, state);
      return icon;
    };
    std::array<QIcon, kTreeImageCount> list;
    int i = 0;
    for (const char* colour : kColours) {
      for (const char* state : {"closed", "open"}) {
        list[static_cast<std::size_t>(i++)] =
            picture(QStringLiteral(":/outline/images/folder-%1-%2.svg")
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
