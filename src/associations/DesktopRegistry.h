#pragma once

#include <QString>
#include <memory>

#include "Registry.h"

namespace folion {

// The file classes of the desktop the program runs on: the freedesktop.org
// files on Linux, HKEY_CLASSES_ROOT on Windows. `programFile` is the running
// program, as the associations name it.
std::unique_ptr<TRegistryLayer> MakeDesktopRegistry(const QString& programFile);

// A class's DefaultIcon value for icon `index` of `file`: "file,index" as the
// freedesktop.org layer reads it; on Windows the file in quotes, so that a
// path with commas or blanks cannot be misread.
QString IconReference(const QString& file, int index);

}  // namespace folion
