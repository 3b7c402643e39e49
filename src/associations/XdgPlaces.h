#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace folion {

// The freedesktop base directories the desktop reads.
struct TXdgDirs {
  QString DataHome;             // $XDG_DATA_HOME, else ~/.local/share
  QString ConfigHome;           // $XDG_CONFIG_HOME, else ~/.config
  QStringList DataDirs;         // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
  QStringList ConfigDirs;       // $XDG_CONFIG_DIRS, else /etc/xdg
  QStringList CurrentDesktops;  // $XDG_CURRENT_DESKTOP, lower case
  static TXdgDirs FromEnvironment();
};

// What the desktop should know of a file class beyond the key values.
struct TXdgClassHints {
  QString ClassName;  // matched without regard to letter case
  QString MimeType;
  QByteArray Magic;  // the bytes at offset 0 that mark the type's files
};

namespace xdg {

// Names shared by the files the registry writes.
inline const QString kEntry = QStringLiteral("Desktop Entry");
inline const QString kClassKey = QStringLiteral("X-Folion-Class");
inline const QString kVerbKey = QStringLiteral("X-Folion-Verb");
inline const QString kCommandKey = QStringLiteral("X-Folion-Command");
inline const QString kOpenVerb = QStringLiteral("open");

[[noreturn]] void FailedToSetData();

bool SameText(const QString& a, const QString& b);

// A key name made safe for a file name; names equal without regard to case
// give the same file.
QString FileNamePart(const QString& name);

// Where the user's files go and where the desktop looks for everyone's.
struct TPlaces {
  TXdgDirs Dirs;

  QString PackagesDir() const { return Dirs.DataHome + QStringLiteral("/mime/packages"); }
  QString ApplicationsDir() const { return Dirs.DataHome + QStringLiteral("/applications"); }
  QString IconThemeDir() const { return Dirs.DataHome + QStringLiteral("/icons/hicolor"); }
  QString MimeappsFile() const { return Dirs.ConfigHome + QStringLiteral("/mimeapps.list"); }
  QString ClassPackageFile(const QString& cls) const;
  QString ExtensionPackageFile(const QString& ext) const;
  // The class packages the registry wrote, whatever their classes.
  QStringList ClassPackageFiles() const;
  // The user's data folder first, then the system's, each once.
  QStringList DataDirsWithHome() const;
};

}  // namespace xdg
}  // namespace folion
