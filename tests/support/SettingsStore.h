#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "FormSettings.h"
#include "PlatformStore.h"

namespace folion::testing {

// Where the store is not a file in a folder of the test's own (the Windows
// registry), these empty it and tell whether it holds the program's key;
// elsewhere the folder is fresh and these look at the file in it.
void ClearPlatformStore();
bool PlatformStoreExists(const QString& location);

// A private settings location per test. Restart() copies what was written to
// a new location, so the next read parses the file as a new run would and
// sees nothing QSettings kept in memory.
class TSettingsStore {
 public:
  TSettingsStore() {
    Use(1);
    ClearPlatformStore();
  }
  ~TSettingsStore() { ClearPlatformStore(); }
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  void Restart() {
    const QString from = Location();
    Use(run_ + 1);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString target = Location() + QDir(from).relativeFilePath(file).prepend(u'/');
      QDir().mkpath(QFileInfo(target).absolutePath());
      QFile::copy(file, target);
    }
  }

  QString Location() const { return dir_.path() + QStringLiteral("/run") + QString::number(run_); }

  // The settings store as the program opens it.
  static QSettings Open() { return OpenSettingsStore(); }

  // Whether something was written where the program keeps its settings.
  bool Exists() const { return PlatformStoreExists(Location()); }

 private:
  void Use(int run) {
    run_ = run;
    QDir().mkpath(Location());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Location());
  }

  QTemporaryDir dir_;
  int run_ = 0;
};

}  // namespace folion::testing
