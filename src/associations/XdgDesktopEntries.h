#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "KeyFile.h"
#include "XdgPlaces.h"

namespace folion::xdg {

// A desktop entry the registry wrote for a verb of a class.
struct TOwnEntry {
  QString Path;
  QString Id;
  TKeyFile File;
};

// The user's entries for a class, or for one verb of it.
QList<TOwnEntry> OwnEntries(const TPlaces& places, const QString& cls,
                            const std::optional<QString>& verb = std::nullopt);
// The id a new entry for a verb of a class gets.
QString NewEntryId(const QString& cls, const QString& verb);

// The command an entry runs, as a Windows-style command line.
QString StoredCommand(const TKeyFile& entry);
// The same for an entry another program installed.
QString ForeignCommand(const TKeyFile& entry);

// What an entry the registry writes says: it runs Command for the Verb of
// the Class of MimeType.
struct TEntryContent {
  QString Class;
  QString Verb;
  QString Command;
  QString MimeType;
};

// Writes the entry of that id; raises ERegistryException when it cannot.
void WriteEntry(const TPlaces& places, const QString& id, const TEntryContent& content);

}  // namespace folion::xdg
