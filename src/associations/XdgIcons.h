#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include "XdgPlaces.h"

namespace folion::xdg {

// The images an icon value "file,index" names, largest first. The running
// program's own icons come in every size the theme holds.
QList<QImage> IconImages(const QString& programFile, const QString& value);

// Puts the images in the user's icon theme as the type's icon; false when one
// cannot be written.
bool WriteTypeIcons(const TPlaces& places, const QString& mimeType, const QList<QImage>& images);
// Whether a theme in the system's folders has an icon of that name.
bool HasSystemIcon(const TPlaces& places, const QString& name);
void RemoveTypeIcons(const TPlaces& places, const QString& mimeType);

}  // namespace folion::xdg
