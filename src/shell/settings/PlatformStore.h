#pragma once

#include <QSettings>
#include <memory>

#include "RecentDocuments.h"

namespace folion {

// The current user's settings store, everything of the program below it:
// on Windows the registry key HKEY_CURRENT_USER\Software\<company>\<software>,
// elsewhere Qt's settings file of the same names. Groups are subkeys there.
// A portable copy (PortableMode.h) keeps them in its folion-portable.ini.
QSettings OpenSettingsStore();

// The system's list of recently used documents; none for a portable copy.
std::unique_ptr<TRecentDocuments> SystemRecentDocuments();

// What two spellings of one document's path have in common, so that the
// recent-files list holds a file once: letters without regard to case, and on
// Windows the full path with backslashes and long names (not 8.3 ones).
QString RecentFileKey(const QString& path);

// Whether the file dialogs are the system's own (Windows) rather than Qt's.
bool SystemFileDialogs();

// Where Qt's own catalogues (qtbase_<language>.qm) are: the system's Qt
// translations folder, or, for a program that brings its own Qt, its
// resources.
QString QtCatalogueFolder();

}  // namespace folion
