#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "XdgPlaces.h"

namespace folion::xdg {

// The desktop entry the desktop opens a type's files with, as GIO answers it
// (mimeapps.list with its added and removed associations, the defaults and
// the desktop database of every data folder).
struct THandler {
  QString Id;
  QString File;
};
std::optional<THandler> DefaultApplication(const QString& type);

// Tells the answers above that this process is about to change the desktop's
// entries or lists, so that the next answer waits until GIO has seen it.
void DesktopChanging();

// A desktop entry that opens a type's files; the default one opens them
// without a choice.
struct TTypeHandler {
  QString MimeType;
  QString EntryId;
  bool Default = false;
};

// Lists the entry for the type in the user's mimeapps.list: first, and as the
// default, when it is that. Raises ERegistryException when the list cannot be
// written.
void AddHandler(const TPlaces& places, const TTypeHandler& handler);

// Takes the entries out of every group of the user's list.
void ForgetHandlers(const TPlaces& places, const QStringList& ids);

}  // namespace folion::xdg
