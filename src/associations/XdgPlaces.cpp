#include "XdgPlaces.h"

#include <QDir>
#include <QUrl>

#include "Registry.h"

namespace folion {

namespace {

// The two prefixes keep a class and an extension of the same name in separate files, and
// ClassPackageFiles finds the class packages by the first. Files already on disk carry them.
const QString kClassPrefix = QStringLiteral("folion-class-");
const QString kExtensionPrefix = QStringLiteral("folion-ext-");

// Relative entries are dropped and the rest tidied: "/usr/share/:data" gives just "/usr/share".
QStringList SplitPathList(const QString& value) {
  QStringList dirs;
  for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(dir)) dirs.append(QDir::cleanPath(dir));
  }
  return dirs;
}

// The fallback is a path below the home folder, not a variable's name.
QString HomeDir(const char* variable, QLatin1String fallback) {
  const QString value = qEnvironmentVariable(variable);
  if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::homePath() + QLatin1Char('/') + fallback;
}

}  // namespace

TXdgDirs TXdgDirs::FromEnvironment() {
  TXdgDirs dirs;
  dirs.DataHome = HomeDir("XDG_DATA_HOME", QLatin1String(".local/share"));
  dirs.ConfigHome = HomeDir("XDG_CONFIG_HOME", QLatin1String(".config"));
  dirs.DataDirs = SplitPathList(qEnvironmentVariable("XDG_DATA_DIRS"));
  if (dirs.DataDirs.isEmpty())
    dirs.DataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  dirs.ConfigDirs = SplitPathList(qEnvironmentVariable("XDG_CONFIG_DIRS"));
  if (dirs.ConfigDirs.isEmpty()) dirs.ConfigDirs = {QStringLiteral("/etc/xdg")};
  for (const QString& desktop :
       qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    dirs.CurrentDesktops.append(desktop.toLower());
  }
  return dirs;
}

namespace xdg {

void FailedToSetData() {
  throw ERegistryException(
      QStringLiteral("Failed to set data for '%1'").arg(QString()).toStdString());
}

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// For example, "C++ File" becomes "c%2B%2B%20file". A slash turns into %2F, so the name stays a
// single path component.
QString FileNamePart(const QString& name) {
  return QString::fromLatin1(QUrl::toPercentEncoding(name.toLower()));
}

QString TPlaces::ClassPackageFile(const QString& cls) const {
  return PackagesDir() + QLatin1Char('/') + kClassPrefix + FileNamePart(cls) +
         QStringLiteral(".xml");
}

QString TPlaces::ExtensionPackageFile(const QString& ext) const {
  return PackagesDir() + QLatin1Char('/') + kExtensionPrefix + FileNamePart(ext) +
         QStringLiteral(".xml");
}

QStringList TPlaces::ClassPackageFiles() const {
  QStringList files;
  const QDir dir(PackagesDir());
  for (const QString& name : dir.entryList({kClassPrefix + QStringLiteral("*.xml")}, QDir::Files)) {
    files.append(dir.filePath(name));
  }
  return files;
}

QStringList TPlaces::DataDirsWithHome() const {
  QStringList dirs{Dirs.DataHome};
  for (const QString& dir : Dirs.DataDirs) {
    // Compares plain strings, which works for the paths from FromEnvironment because they were
    // cleaned there. The earlier position is kept, and with it the higher precedence.
    if (!dirs.contains(dir)) dirs.append(dir);
  }
  return dirs;
}

}  // namespace xdg
}  // namespace folion
