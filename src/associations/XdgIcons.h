#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

#include "XdgPlaces.h"

namespace folion::xdg {

// An icon value as the registry stores it: "file,index".
struct TIconValue {
  QString File;
  int Index = 0;
  // Null when value is not of that form.
  static std::optional<TIconValue> Parse(const QString& value);
};

// The images the icon names, largest first. The running program's own icons
// (those of programFile) come in every size the theme holds.
QList<QImage> IconImages(const QString& programFile, const TIconValue& icon);

// Puts the images in the user's icon theme as the type's icon; false when one
// cannot be written.
bool WriteTypeIcons(const TPlaces& places, const QString& mimeType, const QList<QImage>& images);
// Whether a theme in the system's folders has an icon of that name.
bool HasSystemIcon(const TPlaces& places, const QString& name);
void RemoveTypeIcons(const TPlaces& places, const QString& mimeType);

}  // namespace folion::xdg
