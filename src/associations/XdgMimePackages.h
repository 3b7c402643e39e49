#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "XdgPlaces.h"

namespace folion::xdg {

// A MIME package as the registry writes them: one per class, defining the
// class's type, and one per extension, giving *.e a type. Our own elements
// (which the database keeps but ignores) name the class.
struct TMimePackage {
  QString MimeType;
  QString ClassName;
  std::optional<QString> Comment;      // a class's; the untranslated one
  std::optional<QString> DefaultIcon;  // a class's icon value
  // The comment in the program's language, which installed packages give,
  // and the name of the type's icon.
  std::optional<QString> LocalComment;
  QString Icon;
};

// Nothing for a file that cannot be read or defines no type.
std::optional<TMimePackage> ReadMimePackage(const QString& fileName);
bool WriteClassPackage(const QString& fileName, const TMimePackage& package,
                       const TXdgClassHints* hint);
// An extension bound to the class's own type.
struct TExtensionBinding {
  QString Extension;
  QString MimeType;
  QString Class;
};
bool WriteExtensionPackage(const QString& fileName, const TExtensionBinding& binding);

// The first package in the folders' mime/packages that defines the type:
// what a program's own installation put there.
std::optional<TMimePackage> InstalledPackageOf(const QStringList& dataDirs,
                                               const QString& mimeType);

// The icon name the desktop looks up for a type.
QString IconName(const QString& mimeType);

// The types the MIME database's globs give a file name, best first.
struct TGlobMatch {
  int Weight = -1;
  qsizetype Length = -1;
  QStringList Types;
};
TGlobMatch TypesOfName(const QStringList& dataDirs, const QString& fileName);

}  // namespace folion::xdg
