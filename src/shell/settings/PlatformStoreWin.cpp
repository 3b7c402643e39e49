#include <shlobj.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <string>

#include "FormSettings.h"
#include "PlatformStore.h"

namespace folion {

namespace {

// The shell's own list (the Recent folder and its jump lists).
class TShellRecentDocuments final : public TRecentDocuments {
 public:
  void AddDocument(const QString& path) override {
    if (path.isEmpty()) return;
    const std::wstring native =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    SHAddToRecentDocs(SHARD_PATHW, native.c_str());
  }
};

}  // namespace

QSettings OpenSettingsStore() {
  // Named in full, so that nothing is read from HKEY_LOCAL_MACHINE instead.
  return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\%1\\%2")
                       .arg(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName)),
                   QSettings::NativeFormat);
}

std::unique_ptr<TRecentDocuments> SystemRecentDocuments() {
  return std::make_unique<TShellRecentDocuments>();
}

// The static Qt has no translations folder: Debian's Czech catalogue is built in.
QString QtCatalogueFolder() { return QStringLiteral(":/qt/translations"); }

}  // namespace folion
