#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Registry.h"
#include "XdgExec.h"
#include "XdgPlaces.h"

namespace folion {

// The file-class tree mapped onto the freedesktop files of the current user:
// the shared MIME database, desktop entries and mimeapps.list.
//
//   class key C            the MIME type of C, defined by the package
//                          mime/packages/<c>.xml in XDG_DATA_HOME; its
//                          default value is the type's comment
//   C\DefaultIcon          the type's icon, written as PNGs under
//                          icons/hicolor/<n>x<n>/mimetypes
//   C\shell\V\command      the desktop entry applications/<c>-<v>.desktop
//                          whose Exec runs the command; for the verb "open"
//                          also the type's default application in
//                          mimeapps.list of XDG_CONFIG_HOME
//   .E                     the glob *.e in the package mime/packages/
//                          <prefix>ext-<e>.xml, naming the class's type
//
// Reads look at what the desktop really does: an extension key names the class
// whose type the MIME database gives to *.e, and a command key reads the
// command of the type's default application, so another default, a moved
// program or a foreign type for the extension all read differently from what
// was written. Like HKEY_CLASSES_ROOT, which merges the machine's classes and
// the user's, a class the user has no package for reads from the package the
// program's installation put in XDG_DATA_DIRS, and the default application
// falls back as the desktop's does; writes always go to the user's folders.
class TXdgRegistry final : public TRegistryLayer {
 public:
  explicit TXdgRegistry(TXdgDirs dirs = TXdgDirs::FromEnvironment(),
                        std::vector<TXdgClassHints> hints = {});
  ~TXdgRegistry() override;

  bool OpenKey(const QString& key, bool canCreate) override;
  bool OpenKeyReadOnly(const QString& key) override;
  QString ReadDefault() override;
  void WriteDefault(const QString& value) override;
  void CloseKey() override;
  bool DeleteKey(const QString& key) override;

  // The running program, whose icons an icon value may name; by default the
  // running executable.
  void SetProgramFile(const QString& fileName);

  // The MIME type that stands for a class.
  QString MimeTypeOfClass(const QString& className) const;
  // The desktop entry id written for a verb of a class.
  QString DesktopIdOf(const QString& className, const QString& verb) const;
  // Rebuilds the caches the desktop reads; runs by itself when a key whose
  // files changed is closed.
  void Flush();

 private:
  class TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The hints for the program's own document type.
std::vector<TXdgClassHints> ShippedClassHints();

}  // namespace folion
