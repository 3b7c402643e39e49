#include <QLibraryInfo>

#include "FormSettings.h"
#include "PlatformStore.h"
#include "PortableMode.h"

namespace folion {

QSettings OpenSettingsStore() {
  if (const TPortableMode portable = PortableMode(); portable.Active)
    return QSettings(QString::fromStdString(portable.SettingsFile), QSettings::IniFormat);
  return QSettings(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName));
}

std::unique_ptr<TRecentDocuments> SystemRecentDocuments() {
  if (PortableMode().Active) return std::make_unique<TNoRecentDocuments>();
  return std::make_unique<TXbelRecentDocuments>();
}

QString RecentFileKey(const QString& path) { return path.toCaseFolded(); }

// Qt's own dialog: it can be told that "*.*" means every file, which the
// desktop's dialogs read literally.
bool SystemFileDialogs() { return false; }

QString QtCatalogueFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

}  // namespace folion
