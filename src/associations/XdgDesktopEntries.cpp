#include "XdgDesktopEntries.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "XdgExec.h"
#include "XdgMimeApps.h"

namespace folion::xdg {

namespace {

QString EntryName(const QString& program) {
  const QString base = QFileInfo(program).completeBaseName();
  // "/usr/bin/folion" gives "Folion"; the question mark keeps the name from being empty when there
  // is no program.
  if (base.isEmpty()) return QStringLiteral("?");
  return base.left(1).toUpper() + base.mid(1);
}

}  // namespace

QList<TOwnEntry> OwnEntries(const TPlaces& places, const QString& cls,
                            const std::optional<QString>& verb) {
  QList<TOwnEntry> entries;
  QDir dir(places.ApplicationsDir());
  for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
    TOwnEntry entry{dir.filePath(name), name, {}};
    if (!entry.File.Load(entry.Path)) continue;
    const auto entryClass = entry.File.Value(kEntry, kClassKey);
    const auto entryVerb = entry.File.Value(kEntry, kVerbKey);
    // An entry without the class key was not written by WriteEntry, so it is passed over whatever
    // its file name.
    if (!entryClass || !SameText(*entryClass, cls)) continue;
    // Without a verb, the entries for every verb of the class match.
    if (verb && (!entryVerb || !SameText(*entryVerb, *verb))) continue;
    entries.append(std::move(entry));
  }
  return entries;
}

QString NewEntryId(const QString& cls, const QString& verb) {
  return FileNamePart(cls) + QLatin1Char('-') + FileNamePart(verb) + QStringLiteral(".desktop");
}

QString StoredCommand(const TKeyFile& entry) {
  const QString exec = entry.Value(kEntry, QStringLiteral("Exec")).value_or(QString());
  // The original is kept because Exec loses detail: a command with %L becomes %f there, and would
  // come back as "%1".
  const auto command = entry.Value(kEntry, kCommandKey);
  // Believed only while the entry still runs what it says.
  if (command && ExecFromCommand(*command) == exec) return *command;
  return CommandFromExec(exec);
}

QString ForeignCommand(const TKeyFile& entry) {
  const QString exec = entry.Value(kEntry, QStringLiteral("Exec")).value_or(QString());
  QString command = CommandFromExec(exec);
  // A program named without a folder is the one the desktop finds on the path.
  // The command starts with the program quoted, "%%" read as "%".
  const QString program =
      SplitExec(exec).value(0).replace(QStringLiteral("%%"), QStringLiteral("%"));
  if (program.isEmpty() || QDir::isAbsolutePath(program)) return command;
  const QString found = QStandardPaths::findExecutable(program);
  if (found.isEmpty()) return command;
  return QLatin1Char('"') + found + QLatin1Char('"') + command.mid(program.size() + 2);
}

void WriteEntry(const TPlaces& places, const QString& id, const TEntryContent& content) {
  DesktopChanging();
  const QString exec = ExecFromCommand(content.Command);
  const QString program = SplitExec(exec).value(0);
  TKeyFile entry;
  entry.SetValue(kEntry, QStringLiteral("Type"), QStringLiteral("Application"));
  entry.SetValue(kEntry, QStringLiteral("Version"), QStringLiteral("1.4"));
  entry.SetValue(kEntry, QStringLiteral("Name"), EntryName(program));
  entry.SetValue(kEntry, QStringLiteral("Icon"), QFileInfo(program).completeBaseName().toLower());
  entry.SetValue(kEntry, QStringLiteral("Exec"), exec);
  if (QDir::isAbsolutePath(program)) entry.SetValue(kEntry, QStringLiteral("TryExec"), program);
  entry.SetList(kEntry, QStringLiteral("MimeType"), {content.MimeType});
  // Opened through its documents only; the program's own menu entry is installed apart.
  entry.SetValue(kEntry, QStringLiteral("NoDisplay"), QStringLiteral("true"));
  entry.SetValue(kEntry, QStringLiteral("Terminal"), QStringLiteral("false"));
  entry.SetValue(kEntry, kClassKey, content.Class);
  entry.SetValue(kEntry, kVerbKey, content.Verb);
  entry.SetValue(kEntry, kCommandKey, content.Command);
  if (!QDir().mkpath(places.ApplicationsDir()) ||
      !entry.Save(places.ApplicationsDir() + QLatin1Char('/') + id)) {
    FailedToSetData();
  }
}

}  // namespace folion::xdg
