/*
 * Builds the freedesktop.org layer from the environment's folders and the shipped class hints.
 */
#include "DesktopRegistry.h"
#include "XdgRegistry.h"

namespace folion {

std::unique_ptr<TRegistryLayer> MakeDesktopRegistry(const QString& programFile) {
  auto desktop = std::make_unique<TXdgRegistry>(TXdgDirs::FromEnvironment(), ShippedClassHints());
  desktop->SetProgramFile(programFile);
  return desktop;
}

QString IconReference(const QString& file, int index) {
  // No quotes are added: "/a/b.png" with index 2 gives "/a/b.png,2".
  return file + QLatin1Char(',') + QString::number(index);
}

}  // namespace folion
