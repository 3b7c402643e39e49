/*
 * Backs the file classes with the Windows registry and builds quoted icon references.
 */
#include "DesktopRegistry.h"
#include "WinRegistry.h"

namespace folion {

std::unique_ptr<TRegistryLayer> MakeDesktopRegistry(const QString& /*programFile*/) {
  return std::make_unique<TWinRegistry>();
}

QString IconReference(const QString& file, int index) {
  // A leading quote means the file is already quoted, so it is not quoted twice.
  const QString quoted =
      file.startsWith(QLatin1Char('"')) ? file : QLatin1Char('"') + file + QLatin1Char('"');
  return quoted + QLatin1Char(',') + QString::number(index);
}

}  // namespace folion
