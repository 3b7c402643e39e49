#include "SettingsStore.h"

namespace folion::testing {

// The registry is one for the whole test run: each test starts it empty.
void ClearPlatformStore() {
  QSettings store = OpenSettingsStore();
  store.clear();
  store.sync();
}

bool PlatformStoreExists(const QString& /*location*/) {
  QSettings company(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\%1").arg(QString::fromLatin1(kCompanyName)),
      QSettings::NativeFormat);
  return company.childGroups().contains(QString::fromLatin1(kSoftwareName));
}

}  // namespace folion::testing
