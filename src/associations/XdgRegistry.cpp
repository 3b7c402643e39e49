#include "XdgRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

#include "ProgramIcons.h"
#include "XdgDesktopEntries.h"
#include "XdgIcons.h"
#include "XdgKeys.h"
#include "XdgMimeApps.h"
#include "XdgMimePackages.h"

namespace folion {

using xdg::FailedToSetData;
using xdg::SameText;
using xdg::TMimePackage;

// A hint fixes the class's MIME type in place of a derived one, and its magic goes into the class
// package when that is saved.
std::vector<TXdgClassHints> ShippedClassHints() {
  return {{QStringLiteral("Folion.Document"), QStringLiteral("application/x-folion-document"),
           QByteArrayLiteral("QVFF0106")}};
}

// The registry's state; the files themselves are the units' business.
class TXdgRegistry::TImpl {
 public:
  // applicationFilePath needs an application object. Without one the program file stays empty
  // until SetProgramFile is called, and installed icons are not translated into icon values.
  TImpl(TXdgDirs dirs, std::vector<TXdgClassHints> hints)
      : Places{std::move(dirs)},
        Hints(std::move(hints)),
        ProgramFile(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                 : QString()) {}

  xdg::TPlaces Places;
  std::vector<TXdgClassHints> Hints;
  QString ProgramFile;
  // Empty while no key is open.
  std::optional<xdg::TKey> Current;
  // Set for a key opened by OpenKeyReadOnly; WriteDefault then refuses it.
  bool ReadOnly = false;
  // Packages have changed since the last database rebuild, so globs2 may be out of date.
  // ReadExtension rebuilds first when this is set.
  bool MimeDirty = false;
  // Desktop entries have changed since the desktop database was last updated.
  bool DesktopDirty = false;

  const TXdgClassHints* Hint(const QString& cls) const {
    for (const TXdgClassHints& hint : Hints) {
      if (SameText(hint.ClassName, cls)) return &hint;
    }
    return nullptr;
  }

  // Without a hint, characters other than ASCII letters, digits and "+" become "-": "Acme.Text
  // File" gives "application/x-acme-text-file". The result depends on the name and the hints
  // alone, so an extension can be given the type before the class has a package.
  QString DerivedMimeType(const QString& cls) const {
    if (const TXdgClassHints* hint = Hint(cls)) return hint->MimeType.toLower();
    QString subtype;
    for (const QChar c : cls.toLower()) {
      const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+');
      subtype += keep ? c : QLatin1Char('-');
    }
    return QStringLiteral("application/x-") + subtype;
  }

  std::optional<TMimePackage> ReadClassPackage(const QString& cls) const {
    return xdg::ReadMimePackage(Places.ClassPackageFile(cls));
  }

  // What the class key reads: the user's own package, else the one the
  // program's installation put in the system's folders, read as the same
  // values (its description in the program's language; its icon, when it is
  // one of the program's own and in a system theme, as the program's icon).
  std::optional<TMimePackage> ClassKeyPackage(const QString& cls) const {
    // The user's package wins as a whole; a comment or icon it lacks is not filled in from the
    // installed one.
    if (auto own = ReadClassPackage(cls)) return own;
    auto installed = xdg::InstalledPackageOf(Places.Dirs.DataDirs, DerivedMimeType(cls));
    if (!installed) return std::nullopt;
    TMimePackage package;
    package.MimeType = installed->MimeType;
    package.ClassName = cls;
    package.Comment = installed->LocalComment ? installed->LocalComment : installed->Comment;
    for (int index = 0; index < ProgramIconCount(); ++index) {
      // The icon value is the program file and the icon's index, as in "/usr/bin/folion,2" for
      // index 2. Otherwise DefaultIcon stays unset and the icon key does not exist.
      if (!ProgramFile.isEmpty() && installed->Icon == ProgramIconName(index) &&
          xdg::HasSystemIcon(Places, installed->Icon)) {
        package.DefaultIcon = ProgramFile + QLatin1Char(',') + QString::number(index);
      }
    }
    return package;
  }

  // The type a class stands for: its package's, else the derived one.
  QString ClassType(const QString& cls) const {
    if (auto package = ReadClassPackage(cls)) return package->MimeType;
    return DerivedMimeType(cls);
  }

  // ---- running the desktop's tools

  static bool Run(const QString& program, const QStringList& args) {
    // A tool that is not installed counts as a failure without starting a process.
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Allows a minute. After the kill it waits again, so that the QProcess is not destroyed while
    // its child is still running.
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  // update-mime-database works on a mime folder with a packages folder inside, hence the mkpath.
  // The flag is cleared before the run, so when the tool fails, Flush does not start it again
  // until another package changes.
  bool UpdateMimeDatabase() {
    QDir().mkpath(Places.PackagesDir());
    MimeDirty = false;
    return Run(QStringLiteral("update-mime-database"),
               {Places.Dirs.DataHome + QStringLiteral("/mime")});
  }

  void UpdateDesktopDatabase() {
    DesktopDirty = false;
    // Only the fallback lists of other programs come from this cache.
    if (QDir(Places.ApplicationsDir()).exists()) {
      xdg::DesktopChanging();
      Run(QStringLiteral("update-desktop-database"), {Places.ApplicationsDir()});
    }
  }

  // ---- the class package

  bool SaveClassPackage(const QString& cls, const TMimePackage& package) const {
    return xdg::WriteClassPackage(Places.ClassPackageFile(cls), package, Hint(cls));
  }

  // The class's package, created when missing.
  std::optional<TMimePackage> EnsureClassPackage(const QString& cls) {
    // An existing package is returned untouched. A new one holds just the type and the class name;
    // its comment and icon come with later writes.
    if (auto package = ReadClassPackage(cls)) return package;
    TMimePackage package;
    package.MimeType = DerivedMimeType(cls);
    package.ClassName = cls;
    if (!SaveClassPackage(cls, package)) return std::nullopt;
    MimeDirty = true;
    return package;
  }

  // Files that cannot be read or define no type are left out.
  QList<TMimePackage> ClassPackages() const {
    QList<TMimePackage> packages;
    for (const QString& file : Places.ClassPackageFiles()) {
      if (auto package = xdg::ReadMimePackage(file)) packages.append(*package);
    }
    return packages;
  }

  // ---- extensions

  std::optional<QString> ReadExtension(const QString& ext) {
    // The package tells which class the user's extension was given, but it counts only if the
    // database agrees below. A package from another source may win with a higher weight.
    const auto package = xdg::ReadMimePackage(Places.ExtensionPackageFile(ext));
    // The lookup reads the generated globs2 files, so pending package changes have to be built
    // into them first.
    if (MimeDirty) UpdateMimeDatabase();
    const xdg::TGlobMatch match =
        xdg::TypesOfName(Places.DataDirsWithHome(), QStringLiteral("file.") + ext);
    if (match.Types.isEmpty()) return std::nullopt;
    // Where the name alone is ambiguous the desktop looks at the content, and
    // our type's files carry its magic.
    if (package && match.Types.contains(package->MimeType.toLower())) return package->ClassName;
    // From here the type is translated back to a class: first through the user's class packages,
    // then through the hints. When neither knows it, the MIME type itself serves as the class
    // name.
    const QString& type = match.Types.first();
    for (const TMimePackage& cls : ClassPackages()) {
      if (SameText(cls.MimeType, type)) return cls.ClassName;
    }
    for (const TXdgClassHints& hint : Hints) {
      if (SameText(hint.MimeType, type)) return hint.ClassName;
    }
    return type;
  }

  void WriteExtension(const QString& ext, const QString& cls) {
    const bool written =
        xdg::WriteExtensionPackage(Places.ExtensionPackageFile(ext),
                                   {.Extension = ext, .MimeType = ClassType(cls), .Class = cls});
    if (!written || !UpdateMimeDatabase()) FailedToSetData();
  }

  // ---- icons

  void WriteIcon(const xdg::TKey& key, const QString& value) {
    auto package = EnsureClassPackage(key.Class);
    if (!package) FailedToSetData();
    xdg::RemoveTypeIcons(Places, package->MimeType);
    const std::optional<xdg::TIconValue> icon = xdg::TIconValue::Parse(value);
    if (!xdg::WriteTypeIcons(Places, package->MimeType,
                             icon ? xdg::IconImages(ProgramFile, *icon) : QList<QImage>()))
      FailedToSetData();
    package->DefaultIcon = value;
    if (!SaveClassPackage(key.Class, *package)) FailedToSetData();
  }

  // ---- commands

  std::optional<QString> ReadCommand(const QString& cls, const QString& verb) const {
    const QList<xdg::TOwnEntry> own = xdg::OwnEntries(Places, cls, verb);
    if (!SameText(verb, xdg::kOpenVerb)) {
      if (own.isEmpty()) return std::nullopt;
      return xdg::StoredCommand(own.first().File);
    }
    const auto handler = xdg::DefaultApplication(ClassType(cls));
    if (!handler) return std::nullopt;
    for (const xdg::TOwnEntry& entry : own) {
      if (entry.Id == handler->Id && entry.Path == handler->File)
        return xdg::StoredCommand(entry.File);
    }
    TKeyFile other;
    if (!other.Load(handler->File)) return std::nullopt;
    return xdg::ForeignCommand(other);
  }

  void WriteCommand(const QString& cls, const QString& verb, const QString& command) {
    auto package = EnsureClassPackage(cls);
    if (!package) FailedToSetData();
    const QList<xdg::TOwnEntry> own = xdg::OwnEntries(Places, cls, verb);
    const QString id = own.isEmpty() ? xdg::NewEntryId(cls, verb) : own.first().Id;
    xdg::WriteEntry(
        Places, id,
        {.Class = cls, .Verb = verb, .Command = command, .MimeType = package->MimeType});
    DesktopDirty = true;
    xdg::AddHandler(
        Places,
        {.MimeType = package->MimeType, .EntryId = id, .Default = SameText(verb, xdg::kOpenVerb)});
  }

  // Deletes the entries and every mention of them in the user's list.
  bool DeleteEntries(const QList<xdg::TOwnEntry>& entries) {
    if (entries.isEmpty()) return false;
    xdg::DesktopChanging();
    QStringList ids;
    for (const xdg::TOwnEntry& entry : entries) {
      QFile::remove(entry.Path);
      ids.append(entry.Id);
    }
    xdg::ForgetHandlers(Places, ids);
    DesktopDirty = true;
    return true;
  }
};

TXdgRegistry::TXdgRegistry(TXdgDirs dirs, std::vector<TXdgClassHints> hints)
    : impl_(std::make_unique<TImpl>(std::move(dirs), std::move(hints))) {}

// Finishes the updates still pending when the owner neither closed its key nor flushed. The tools'
// results are ignored here.
TXdgRegistry::~TXdgRegistry() {
  if (impl_->MimeDirty) impl_->UpdateMimeDatabase();
  if (impl_->DesktopDirty) impl_->UpdateDesktopDatabase();
}

void TXdgRegistry::SetProgramFile(const QString& fileName) { impl_->ProgramFile = fileName; }

QString TXdgRegistry::MimeTypeOfClass(const QString& className) const {
  return impl_->ClassType(className);
}

// Picks the id just as WriteCommand does: that of the first existing entry, else a new one. No
// entry is created.
QString TXdgRegistry::DesktopIdOf(const QString& className, const QString& verb) const {
  const auto own = xdg::OwnEntries(impl_->Places, className, verb);
  return own.isEmpty() ? xdg::NewEntryId(className, verb) : own.first().Id;
}

void TXdgRegistry::Flush() {
  if (impl_->MimeDirty) impl_->UpdateMimeDatabase();
  if (impl_->DesktopDirty) impl_->UpdateDesktopDatabase();
}

// Whatever was open is closed first, even when the new key then fails to open. With canCreate, a
// key below a class creates the class package as well; an extension key creates nothing until
// WriteDefault gives it a class.
bool TXdgRegistry::OpenKey(const QString& key, bool canCreate) {
  CloseKey();
  if (!canCreate) return OpenKeyReadOnly(key);
  const xdg::TKey parsed = xdg::ParseKey(key);
  using K = xdg::TKind;
  switch (parsed.Kind) {
    case K::kNone:
      return false;
    case K::kExtension:
      break;
    default:
      if (!impl_->EnsureClassPackage(parsed.Class)) return false;
      break;
  }
  impl_->Current = parsed;
  impl_->ReadOnly = false;
  return true;
}

// A key exists when the desktop has something to show for it, so a class that was merely installed
// or an "open" command of another program opens too. On failure no key is left open.
bool TXdgRegistry::OpenKeyReadOnly(const QString& key) {
  CloseKey();
  const xdg::TKey parsed = xdg::ParseKey(key);
  using K = xdg::TKind;
  bool exists = false;
  switch (parsed.Kind) {
    case K::kNone:
      break;
    case K::kClass:
      exists = impl_->ClassKeyPackage(parsed.Class).has_value();
      break;
    case K::kExtension:
      exists = impl_->ReadExtension(parsed.Extension).has_value();
      break;
    case K::kIcon: {
      const auto package = impl_->ClassKeyPackage(parsed.Class);
      exists = package && package->DefaultIcon;
      break;
    }
    case K::kShell:
      // Other programs' commands do not count here, so "open" can be readable while the shell key
      // above it does not exist.
      exists = !xdg::OwnEntries(impl_->Places, parsed.Class).isEmpty();
      break;
    case K::kVerb:
    case K::kCommand:
      exists = impl_->ReadCommand(parsed.Class, parsed.Verb).has_value();
      break;
  }
  if (!exists) return false;
  impl_->Current = parsed;
  impl_->ReadOnly = true;
  return true;
}

// Looks the value up afresh on each call, so changes made after the key was opened are seen. A
// missing value, a closed key and a key kind without a value all give an empty string.
QString TXdgRegistry::ReadDefault() {
  if (!impl_->Current) return QString();
  const xdg::TKey& key = *impl_->Current;
  using K = xdg::TKind;
  switch (key.Kind) {
    case K::kClass:
      if (auto package = impl_->ClassKeyPackage(key.Class)) {
        return package->Comment.value_or(QString());
      }
      return QString();
    case K::kExtension:
      return impl_->ReadExtension(key.Extension).value_or(QString());
    case K::kIcon:
      if (auto package = impl_->ClassKeyPackage(key.Class)) {
        return package->DefaultIcon.value_or(QString());
      }
      return QString();
    case K::kCommand:
      return impl_->ReadCommand(key.Class, key.Verb).value_or(QString());
    default:
      return QString();
  }
}

void TXdgRegistry::WriteDefault(const QString& value) {
  if (!impl_->Current || impl_->ReadOnly) FailedToSetData();
  const xdg::TKey& key = *impl_->Current;
  using K = xdg::TKind;
  switch (key.Kind) {
    case K::kClass: {
      auto package = impl_->EnsureClassPackage(key.Class);
      if (!package) FailedToSetData();
      package->Comment = value;
      if (!impl_->SaveClassPackage(key.Class, *package) || !impl_->UpdateMimeDatabase())
        FailedToSetData();
      return;
    }
    case K::kExtension:
      impl_->WriteExtension(key.Extension, value);
      return;
    case K::kIcon:
      impl_->WriteIcon(key, value);
      return;
    case K::kCommand:
      impl_->WriteCommand(key.Class, key.Verb, value);
      return;
    default:
      // The desktop has no place for a value on the keys between.
      FailedToSetData();
  }
}

// Flushes even when no key was open. As opening and deleting start here, they begin with no
// updates pending.
void TXdgRegistry::CloseKey() {
  impl_->Current.reset();
  impl_->ReadOnly = false;
  Flush();
}

// Removes the user's files only. A class or extension the system also defines can still be opened
// for reading afterwards.
bool TXdgRegistry::DeleteKey(const QString& key) {
  CloseKey();
  const xdg::TKey parsed = xdg::ParseKey(key);
  using K = xdg::TKind;
  bool deleted = false;
  switch (parsed.Kind) {
    case K::kNone:
      return false;
    case K::kExtension:
      deleted = QFile::remove(impl_->Places.ExtensionPackageFile(parsed.Extension));
      impl_->MimeDirty = impl_->MimeDirty || deleted;
      break;
    case K::kClass: {
      const QString file = impl_->Places.ClassPackageFile(parsed.Class);
      // The package is read before its file is removed, because the icons are found by the type it
      // names.
      if (auto package = xdg::ReadMimePackage(file))
        xdg::RemoveTypeIcons(impl_->Places, package->MimeType);
      deleted = QFile::remove(file);
      impl_->MimeDirty = impl_->MimeDirty || deleted;
      // DeleteEntries stands before the "||" on purpose: the other way round, a removed package
      // would skip it and leave the class's desktop entries behind.
      deleted = impl_->DeleteEntries(xdg::OwnEntries(impl_->Places, parsed.Class)) || deleted;
      break;
    }
    case K::kIcon: {
      auto package = impl_->ReadClassPackage(parsed.Class);
      // Returning without a flush loses nothing, since CloseKey has already flushed and nothing
      // has changed since.
      if (!package || !package->DefaultIcon) return false;
      xdg::RemoveTypeIcons(impl_->Places, package->MimeType);
      package->DefaultIcon.reset();
      // Only our own default-icon element leaves the package, and the database ignores it, so no
      // rebuild is marked.
      deleted = impl_->SaveClassPackage(parsed.Class, *package);
      break;
    }
    case K::kShell:
      // Deletes the entries of all the class's verbs but keeps its package, and with it the
      // description and icon.
      deleted = impl_->DeleteEntries(xdg::OwnEntries(impl_->Places, parsed.Class));
      break;
    case K::kVerb:
    case K::kCommand:
      // A verb and its command live in the same desktop entry, so deleting either key removes
      // both.
      deleted = impl_->DeleteEntries(xdg::OwnEntries(impl_->Places, parsed.Class, parsed.Verb));
      break;
  }
  Flush();
  return deleted;
}

}  // namespace folion
