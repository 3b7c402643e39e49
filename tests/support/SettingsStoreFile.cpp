#include <QFileInfo>

#include "SettingsStore.h"

namespace folion::testing {

// Each store is a fresh folder already.
void ClearPlatformStore() {}

bool PlatformStoreExists(const QString& location) {
  return QFileInfo::exists(location + QStringLiteral("/Brenmoor Software/Folion.conf"));
}

}  // namespace folion::testing
