#pragma once

#include <QString>
#include <memory>

#include "Registry.h"

namespace folion {

// The file classes of the desktop the program runs on: the freedesktop.org
// files on Linux, HKEY_CLASSES_ROOT on Windows. `programFile` is the running
// program, as the associations name it.
std::unique_ptr<TRegistryLayer> MakeDesktopRegistry(const QString& programFile);

}  // namespace folion
