#pragma once

#include <QSettings>
#include <memory>

#include "RecentDocuments.h"

namespace folion {

// The current user's settings store, everything of the program below it:
// on Windows the registry key HKEY_CURRENT_USER\Software\<company>\<software>,
// elsewhere Qt's settings file of the same names. Groups are subkeys there.
QSettings OpenSettingsStore();

// The system's list of recently used documents.
std::unique_ptr<TRecentDocuments> SystemRecentDocuments();

}  // namespace folion
