#include <shlobj.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <string>

#include "FormSettings.h"
#include "PlatformStore.h"
#include "PortableMode.h"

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
  if (const TPortableMode portable = PortableMode(); portable.Active)
    return QSettings(QString::fromStdString(portable.SettingsFile), QSettings::IniFormat);
  // Named in full, so that nothing is read from HKEY_LOCAL_MACHINE instead.
  return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\%1\\%2")
                       .arg(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName)),
                   QSettings::NativeFormat);
}

std::unique_ptr<TRecentDocuments> SystemRecentDocuments() {
  if (PortableMode().Active) return std::make_unique<TNoRecentDocuments>();
  return std::make_unique<TShellRecentDocuments>();
}

QString RecentFileKey(const QString& path) {
  const std::wstring given = QDir::toNativeSeparators(path).toStdWString();
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(n < full.size() ? n : 0);
  if (full.empty()) full = given;
  // Short names are expanded only for a file that exists; a gone one keeps
  // its spelling (the list drops it at its next rebuild anyway).
  std::wstring longName(full.size() + MAX_PATH, L'\0');
  DWORD m = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
  if (m >= longName.size()) {
    longName.resize(m);
    m = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
  }
  if (m > 0 && m < longName.size()) {
    longName.resize(m);
    full = longName;
  }
  return QString::fromStdWString(full).toCaseFolded();
}

// Where Windows draws the windows; the headless platform (the tests) has no
// dialogs of its own and gets Qt's.
bool SystemFileDialogs() { return QGuiApplication::platformName() == QLatin1String("windows"); }

// The static Qt has no translations folder: Debian's Czech catalogue is built in.
QString QtCatalogueFolder() { return QStringLiteral(":/qt/translations"); }

}  // namespace folion
