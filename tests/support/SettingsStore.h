#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "FormSettings.h"

namespace folion::testing {

// A private settings location per test. Restart() copies what was written to
// a new location, so the next read parses the file as a new run would and
// sees nothing QSettings kept in memory.
class TSettingsStore {
 public:
  TSettingsStore() { Use(1); }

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

  // The settings file as the program opens it.
  static QSettings Open() {
    return QSettings(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName));
  }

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
