/*
 * Opens the store by company and program name; the caller owns the returned recent-documents list.
 */
#include "FormSettings.h"
#include "SettingsStore.h"

namespace folion {

QSettings OpenSettingsStore() {
  return QSettings(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName));
}

std::unique_ptr<TRecentDocuments> SystemRecentDocuments() { return std::make_unique<TXbelRecentDocuments>(); }

}  // namespace folion
