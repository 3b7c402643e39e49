#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "XdgPlaces.h"

namespace folion::xdg {

// The mimeapps.list files the desktop reads, in the order it reads them.
QStringList MimeappsLists(const TPlaces& places);

// The desktop entry the desktop opens the type's files with: the default
// chosen in a mimeapps.list, else, as the desktop falls back, the first one
// the data folders' defaults.list or desktop database list for the type.
std::optional<QString> DefaultApplication(const TPlaces& places, const QString& type);

// Lists the entry for the type in the user's mimeapps.list: first, and as the
// default, when it opens the type's files. Raises ERegistryException when the
// list cannot be written.
void AddHandler(const TPlaces& places, const QString& type, const QString& id, bool isDefault);

// Takes the entries out of every group of the user's list.
void ForgetHandlers(const TPlaces& places, const QStringList& ids);

}  // namespace folion::xdg
