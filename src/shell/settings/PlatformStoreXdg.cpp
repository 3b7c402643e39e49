/*
 * Supplies the settings store, recent-documents list and Qt catalogue folder; reading the store
 * can also fall back to Qt's system-wide settings files.
 */
#include <QLibraryInfo>

#include "FormSettings.h"
#include "PlatformStore.h"

namespace folion {

QSettings OpenSettingsStore() {
  return QSettings(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName));
}

std::unique_ptr<TRecentDocuments> SystemRecentDocuments() {
  return std::make_unique<TXbelRecentDocuments>();
}

QString QtCatalogueFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

}  // namespace folion
