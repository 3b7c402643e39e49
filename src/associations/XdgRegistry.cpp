#include "XdgRegistry.h"

#include <sys/time.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <optional>

#include "KeyFile.h"
#include "ProgramIcons.h"

namespace folion {

namespace {

const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// Our own elements in the MIME packages, which the database keeps but ignores.
const QString kOwnNamespace = QStringLiteral("urn:folion:file-class");
const QString kEntry = QStringLiteral("Desktop Entry");
const QString kDefaults = QStringLiteral("Default Applications");
const QString kAdded = QStringLiteral("Added Associations");
const QString kRemoved = QStringLiteral("Removed Associations");
const QString kClassKey = QStringLiteral("X-Folion-Class");
const QString kVerbKey = QStringLiteral("X-Folion-Verb");
const QString kCommandKey = QStringLiteral("X-Folion-Command");
const QString kOpenVerb = QStringLiteral("open");
const QString kClassPrefix = QStringLiteral("folion-class-");
const QString kExtensionPrefix = QStringLiteral("folion-ext-");

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

[[noreturn]] void FailedToSetData() {
  throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(QString()).toStdString());
}

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A key name made safe for a file name; names equal without regard to case
// give the same file.
QString FileNamePart(const QString& name) {
  return QString::fromLatin1(QUrl::toPercentEncoding(name.toLower()));
}

QStringList SplitPathList(const QString& value) {
  QStringList dirs;
  for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(dir)) dirs.append(QDir::cleanPath(dir));
  }
  return dirs;
}

QString HomeDir(const char* variable, const char* fallback) {
  const QString value = qEnvironmentVariable(variable);
  if (QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

// Arguments that the Desktop Entry rules require to be quoted.
bool NeedsQuotes(const QString& arg) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  if (arg.isEmpty()) return true;
  for (const QChar c : arg) {
    if (reserved.contains(c)) return true;
  }
  return false;
}

QString QuoteExecArg(const QString& arg) {
  if (!NeedsQuotes(arg)) return arg;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

// A Windows-style command line: blank-separated words, double quotes group.
QStringList SplitCommand(const QString& command) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (const QChar c : command) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
      if (inWord) words.append(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.append(word);
  return words;
}

bool IsFileCode(const QString& arg) {
  return arg == QLatin1String("%f") || arg == QLatin1String("%F") || arg == QLatin1String("%u") ||
         arg == QLatin1String("%U");
}

bool IsDroppedCode(const QString& arg) {
  static const QStringList codes = {QStringLiteral("%i"), QStringLiteral("%c"), QStringLiteral("%k"),
                                    QStringLiteral("%d"), QStringLiteral("%D"), QStringLiteral("%n"),
                                    QStringLiteral("%N"), QStringLiteral("%v"), QStringLiteral("%m")};
  return codes.contains(arg);
}

// ---- MIME packages

struct TClassPackage {
  QString MimeType;
  QString ClassName;
  std::optional<QString> Comment;
  std::optional<QString> DefaultIcon;
};

struct TExtensionPackage {
  QString MimeType;
  QString ClassName;
};

std::optional<TClassPackage> ReadClassPackage(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  TClassPackage package;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (xml.namespaceUri() == kMimeNamespace && name == QLatin1String("mime-type")) {
      package.MimeType = xml.attributes().value(QLatin1String("type")).toString();
    } else if (xml.namespaceUri() == kMimeNamespace && name == QLatin1String("comment") &&
               !xml.attributes().hasAttribute(QLatin1String("xml:lang"))) {
      package.Comment = xml.readElementText();
    } else if (xml.namespaceUri() == kOwnNamespace && name == QLatin1String("class")) {
      package.ClassName = xml.attributes().value(QLatin1String("name")).toString();
    } else if (xml.namespaceUri() == kOwnNamespace && name == QLatin1String("default-icon")) {
      package.DefaultIcon = xml.readElementText();
    }
  }
  if (package.MimeType.isEmpty()) return std::nullopt;
  return package;
}

std::optional<TExtensionPackage> ReadExtensionPackage(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  TExtensionPackage package;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.namespaceUri() == kMimeNamespace && xml.name() == QLatin1String("mime-type")) {
      package.MimeType = xml.attributes().value(QLatin1String("type")).toString();
    } else if (xml.namespaceUri() == kOwnNamespace && xml.name() == QLatin1String("extension")) {
      package.ClassName = xml.attributes().value(QLatin1String("class")).toString();
    }
  }
  if (package.MimeType.isEmpty()) return std::nullopt;
  return package;
}

bool WriteXml(const QString& fileName, const std::function<void(QXmlStreamWriter&)>& body) {
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeDefaultNamespace(kMimeNamespace);
  xml.writeNamespace(kOwnNamespace, QStringLiteral("fa"));
  xml.writeStartElement(kMimeNamespace, QStringLiteral("mime-info"));
  body(xml);
  xml.writeEndElement();
  xml.writeEndDocument();
  return !xml.hasError() && file.commit();
}

// ---- the MIME database's globs

struct TGlobMatch {
  int Weight = -1;
  qsizetype Length = -1;
  QStringList Types;
};

bool HasWildcard(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
  });
}

bool GlobMatches(const QString& pattern, const QString& fileName, bool caseSensitive) {
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Nearly every glob is "*.ext" or a plain name; only the rest need a pattern.
  if (pattern.startsWith(QLatin1Char('*')) && !HasWildcard(QStringView(pattern).mid(1))) {
    return fileName.endsWith(QStringView(pattern).mid(1), cs);
  }
  if (!HasWildcard(pattern)) return fileName.compare(pattern, cs) == 0;
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                              caseSensitive ? QRegularExpression::NoPatternOption
                                            : QRegularExpression::CaseInsensitiveOption);
  return re.match(fileName).hasMatch();
}

}  // namespace

// ---- command lines

QStringList SplitExec(const QString& exec) {
  QStringList args;
  QString arg;
  bool inArg = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        arg += exec.at(++i);
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        arg += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      inArg = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      if (inArg) args.append(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (quoted) return {};
  if (inArg) args.append(arg);
  return args;
}

QString ExecFromCommand(const QString& command) {
  QStringList exec;
  const QStringList words = SplitCommand(command);
  for (qsizetype i = 0; i < words.size(); ++i) {
    QString word = words[i];
    const bool isFile = i > 0 && (word == QLatin1String("%1") || word.compare(QLatin1String("%l"), Qt::CaseInsensitive) == 0);
    if (isFile) {
      exec.append(QStringLiteral("%f"));
      continue;
    }
    exec.append(QuoteExecArg(word.replace(QLatin1Char('%'), QStringLiteral("%%"))));
  }
  return exec.join(QLatin1Char(' '));
}

QString CommandFromExec(const QString& exec) {
  QStringList command;
  const QStringList args = SplitExec(exec);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (i > 0 && IsFileCode(arg)) {
      command.append(QStringLiteral("\"%1\""));
      continue;
    }
    if (i > 0 && IsDroppedCode(arg)) continue;
    const QString plain = QString(arg).replace(QStringLiteral("%%"), QStringLiteral("%"));
    const bool quote = i == 0 || plain.isEmpty() || plain.contains(QLatin1Char(' ')) ||
                       plain.contains(QLatin1Char('\t'));
    command.append(quote ? QLatin1Char('"') + plain + QLatin1Char('"') : plain);
  }
  return command.join(QLatin1Char(' '));
}

TXdgDirs TXdgDirs::FromEnvironment() {
  TXdgDirs dirs;
  dirs.DataHome = HomeDir("XDG_DATA_HOME", ".local/share");
  dirs.ConfigHome = HomeDir("XDG_CONFIG_HOME", ".config");
  dirs.DataDirs = SplitPathList(qEnvironmentVariable("XDG_DATA_DIRS"));
  if (dirs.DataDirs.isEmpty()) dirs.DataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  dirs.ConfigDirs = SplitPathList(qEnvironmentVariable("XDG_CONFIG_DIRS"));
  if (dirs.ConfigDirs.isEmpty()) dirs.ConfigDirs = {QStringLiteral("/etc/xdg")};
  for (const QString& desktop :
       qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    dirs.CurrentDesktops.append(desktop.toLower());
  }
  return dirs;
}

std::vector<TXdgClassHints> ShippedClassHints() {
  return {{QStringLiteral("Folion.Document"), QStringLiteral("application/x-folion-document"),
           QByteArrayLiteral("QVFF0106")}};
}

// ---- the layer

class TXdgRegistry::TImpl {
 public:
  enum class TKind { kNone, kClass, kExtension, kIcon, kShell, kVerb, kCommand };
  struct TKey {
    TKind Kind = TKind::kNone;
    QString Class;
    QString Verb;
    QString Extension;
  };
  struct TOwnEntry {
    QString Path;
    QString Id;
    TKeyFile File;
  };

  TImpl(TXdgDirs dirs, std::vector<TXdgClassHints> hints)
      : Dirs(std::move(dirs)), Hints(std::move(hints)),
        ProgramFile(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString()) {}

  TXdgDirs Dirs;
  std::vector<TXdgClassHints> Hints;
  QString ProgramFile;
  std::optional<TKey> Current;
  bool ReadOnly = false;
  bool MimeDirty = false;
  bool DesktopDirty = false;

  static TKey Parse(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('\\'));
    for (const QString& part : parts) {
      if (part.isEmpty()) return {};
    }
    if (parts.size() == 1 && parts[0].startsWith(QLatin1Char('.'))) {
      return {TKind::kExtension, {}, {}, parts[0].mid(1)};
    }
    if (parts[0].startsWith(QLatin1Char('.'))) return {};
    const QString& cls = parts[0];
    if (parts.size() == 1) return {TKind::kClass, cls, {}, {}};
    if (parts.size() == 2 && SameText(parts[1], QStringLiteral("DefaultIcon"))) return {TKind::kIcon, cls, {}, {}};
    if (!SameText(parts[1], QStringLiteral("shell"))) return {};
    if (parts.size() == 2) return {TKind::kShell, cls, {}, {}};
    if (parts.size() == 3) return {TKind::kVerb, cls, parts[2], {}};
    if (parts.size() == 4 && SameText(parts[3], QStringLiteral("command"))) {
      return {TKind::kCommand, cls, parts[2], {}};
    }
    return {};
  }

  // ---- places

  QString PackagesDir() const { return Dirs.DataHome + QStringLiteral("/mime/packages"); }
  QString ApplicationsDir() const { return Dirs.DataHome + QStringLiteral("/applications"); }
  QString IconThemeDir() const { return Dirs.DataHome + QStringLiteral("/icons/hicolor"); }
  QString MimeappsFile() const { return Dirs.ConfigHome + QStringLiteral("/mimeapps.list"); }
  QString ClassPackageFile(const QString& cls) const {
    return PackagesDir() + QLatin1Char('/') + kClassPrefix + FileNamePart(cls) + QStringLiteral(".xml");
  }
  QString ExtensionPackageFile(const QString& ext) const {
    return PackagesDir() + QLatin1Char('/') + kExtensionPrefix + FileNamePart(ext) + QStringLiteral(".xml");
  }
  static QString IconName(const QString& mimeType) {
    return QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
  }

  QStringList DataDirsWithHome() const {
    QStringList dirs{Dirs.DataHome};
    for (const QString& dir : Dirs.DataDirs) {
      if (!dirs.contains(dir)) dirs.append(dir);
    }
    return dirs;
  }

  const TXdgClassHints* Hint(const QString& cls) const {
    for (const TXdgClassHints& hint : Hints) {
      if (SameText(hint.ClassName, cls)) return &hint;
    }
    return nullptr;
  }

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

  // The type a class stands for: its package's, else the derived one.
  QString ClassType(const QString& cls) const {
    if (auto package = ReadClassPackage(ClassPackageFile(cls))) return package->MimeType;
    return DerivedMimeType(cls);
  }

  // ---- running the desktop's tools

  static bool Run(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  bool UpdateMimeDatabase() {
    QDir().mkpath(PackagesDir());
    MimeDirty = false;
    return Run(QStringLiteral("update-mime-database"), {Dirs.DataHome + QStringLiteral("/mime")});
  }

  void UpdateDesktopDatabase() {
    DesktopDirty = false;
    // Only the fallback lists of other programs come from this cache.
    if (QDir(ApplicationsDir()).exists()) {
      Run(QStringLiteral("update-desktop-database"), {ApplicationsDir()});
    }
  }

  // ---- the class package

  bool SaveClassPackage(const QString& cls, const TClassPackage& package) const {
    const TXdgClassHints* hint = Hint(cls);
    return WriteXml(ClassPackageFile(cls), [&](QXmlStreamWriter& xml) {
      xml.writeStartElement(kMimeNamespace, QStringLiteral("mime-type"));
      xml.writeAttribute(QStringLiteral("type"), package.MimeType);
      if (package.Comment && !package.Comment->isEmpty()) {
        xml.writeTextElement(kMimeNamespace, QStringLiteral("comment"), *package.Comment);
      }
      xml.writeEmptyElement(kMimeNamespace, QStringLiteral("icon"));
      xml.writeAttribute(QStringLiteral("name"), IconName(package.MimeType));
      if (hint && !hint->Magic.isEmpty()) {
        xml.writeStartElement(kMimeNamespace, QStringLiteral("magic"));
        xml.writeAttribute(QStringLiteral("priority"), QStringLiteral("50"));
        xml.writeEmptyElement(kMimeNamespace, QStringLiteral("match"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
        xml.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("value"), QString::fromLatin1(hint->Magic));
        xml.writeEndElement();
      }
      xml.writeEmptyElement(kOwnNamespace, QStringLiteral("class"));
      xml.writeAttribute(QStringLiteral("name"), package.ClassName);
      if (package.DefaultIcon) {
        xml.writeTextElement(kOwnNamespace, QStringLiteral("default-icon"), *package.DefaultIcon);
      }
      xml.writeEndElement();
    });
  }

  // The class's package, created when missing.
  std::optional<TClassPackage> EnsureClassPackage(const QString& cls) {
    if (auto package = ReadClassPackage(ClassPackageFile(cls))) return package;
    TClassPackage package{DerivedMimeType(cls), cls, std::nullopt, std::nullopt};
    if (!SaveClassPackage(cls, package)) return std::nullopt;
    MimeDirty = true;
    return package;
  }

  QList<TClassPackage> ClassPackages() const {
    QList<TClassPackage> packages;
    const QStringList files = QDir(PackagesDir()).entryList({kClassPrefix + QStringLiteral("*.xml")}, QDir::Files);
    for (const QString& file : files) {
      if (auto package = ReadClassPackage(PackagesDir() + QLatin1Char('/') + file)) packages.append(*package);
    }
    return packages;
  }

  // ---- extensions

  // The types the database gives to a file name, best first.
  TGlobMatch TypesOfName(const QString& fileName) {
    if (MimeDirty) UpdateMimeDatabase();
    TGlobMatch best;
    QSet<QString> blocked;
    for (const QString& dir : DataDirsWithHome()) {
      QFile file(dir + QStringLiteral("/mime/globs2"));
      if (!file.open(QIODevice::ReadOnly)) continue;
      QSet<QString> noGlobs;
      const QList<QByteArray> lines = file.readAll().split('\n');
      for (const QByteArray& raw : lines) {
        if (raw.isEmpty() || raw.startsWith('#')) continue;
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char(':'));
        if (parts.size() < 3) continue;
        const QString type = parts[1].toLower();
        const QString& pattern = parts[2];
        if (blocked.contains(type)) continue;
        if (pattern == QLatin1String("__NOGLOBS__")) {
          noGlobs.insert(type);
          continue;
        }
        const bool cs = parts.size() > 3 && parts[3].split(QLatin1Char(',')).contains(QLatin1String("cs"));
        if (!GlobMatches(pattern, fileName, cs)) continue;
        const int weight = parts[0].toInt();
        if (weight > best.Weight || (weight == best.Weight && pattern.size() > best.Length)) {
          best = TGlobMatch{weight, pattern.size(), {type}};
        } else if (weight == best.Weight && pattern.size() == best.Length && !best.Types.contains(type)) {
          best.Types.append(type);
        }
      }
      // A type that drops its globs here drops those of the directories after.
      blocked.unite(noGlobs);
    }
    return best;
  }

  std::optional<QString> ReadExtension(const QString& ext) {
    const auto package = ReadExtensionPackage(ExtensionPackageFile(ext));
    const TGlobMatch match = TypesOfName(QStringLiteral("file.") + ext);
    if (match.Types.isEmpty()) return std::nullopt;
    // Where the name alone is ambiguous the desktop looks at the content, and
    // our type's files carry its magic.
    if (package && match.Types.contains(package->MimeType.toLower())) return package->ClassName;
    const QString& type = match.Types.first();
    for (const TClassPackage& cls : ClassPackages()) {
      if (SameText(cls.MimeType, type)) return cls.ClassName;
    }
    for (const TXdgClassHints& hint : Hints) {
      if (SameText(hint.MimeType, type)) return hint.ClassName;
    }
    return type;
  }

  void WriteExtension(const QString& ext, const QString& cls) {
    const QString type = ClassType(cls);
    const bool written = WriteXml(ExtensionPackageFile(ext), [&](QXmlStreamWriter& xml) {
      xml.writeStartElement(kMimeNamespace, QStringLiteral("mime-type"));
      xml.writeAttribute(QStringLiteral("type"), type);
      xml.writeEmptyElement(kMimeNamespace, QStringLiteral("glob"));
      xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + ext.toLower());
      xml.writeEmptyElement(kOwnNamespace, QStringLiteral("extension"));
      xml.writeAttribute(QStringLiteral("class"), cls);
      xml.writeEndElement();
    });
    if (!written || !UpdateMimeDatabase()) FailedToSetData();
  }

  // ---- icons

  // The images an icon value "file,index" names, largest first.
  QList<QImage> IconImages(const QString& value) const {
    const qsizetype comma = value.lastIndexOf(QLatin1Char(','));
    if (comma < 0) return {};
    bool ok = false;
    const int index = value.mid(comma + 1).toInt(&ok);
    const QString file = value.left(comma);
    if (!ok || index < 0) return {};
    QList<QImage> images;
    if (!ProgramFile.isEmpty() && file == ProgramFile) {
      for (int size : kIconSizes) {
        const QImage image = ProgramIconImage(index, size);
        if (image.isNull()) return {};
        images.append(image);
      }
      return images;
    }
    const QImage small = ExtractSmallIcon(file, index);
    if (!small.isNull()) images.append(small);
    return images;
  }

  void RemoveIcons(const QString& mimeType) const {
    const QString name = IconName(mimeType);
    QDir theme(IconThemeDir());
    for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QDir dir(theme.filePath(size + QStringLiteral("/mimetypes")));
      for (const QString& file : dir.entryList({name + QStringLiteral(".*")}, QDir::Files)) {
        dir.remove(file);
      }
    }
    TouchIconTheme();
  }

  // Icon caches are trusted only while they are newer than the theme folder.
  void TouchIconTheme() const {
    if (QDir(IconThemeDir()).exists()) ::utimes(QFile::encodeName(IconThemeDir()).constData(), nullptr);
  }

  void WriteIcon(const QString& cls, const QString& value) {
    auto package = EnsureClassPackage(cls);
    if (!package) FailedToSetData();
    RemoveIcons(package->MimeType);
    for (const QImage& image : IconImages(value)) {
      const QString dir = IconThemeDir() + QStringLiteral("/%1x%1/mimetypes").arg(image.width());
      if (!QDir().mkpath(dir) ||
          !image.save(dir + QLatin1Char('/') + IconName(package->MimeType) + QStringLiteral(".png"), "PNG")) {
        FailedToSetData();
      }
    }
    TouchIconTheme();
    package->DefaultIcon = value;
    if (!SaveClassPackage(cls, *package)) FailedToSetData();
  }

  // ---- desktop entries

  QList<TOwnEntry> OwnEntries(const QString& cls, const std::optional<QString>& verb = std::nullopt) const {
    QList<TOwnEntry> entries;
    QDir dir(ApplicationsDir());
    for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
      TOwnEntry entry{dir.filePath(name), name, {}};
      if (!entry.File.Load(entry.Path)) continue;
      const auto entryClass = entry.File.Value(kEntry, kClassKey);
      const auto entryVerb = entry.File.Value(kEntry, kVerbKey);
      if (!entryClass || !SameText(*entryClass, cls)) continue;
      if (verb && (!entryVerb || !SameText(*entryVerb, *verb))) continue;
      entries.append(std::move(entry));
    }
    return entries;
  }

  // The file of an installed desktop entry id. The first file of that name
  // is the entry; it counts only while it is not hidden and the program its
  // TryExec names is there, as the desktop's own lookup does.
  QString DesktopFile(const QString& id) const {
    for (const QString& dir : DataDirsWithHome()) {
      const QString path = dir + QStringLiteral("/applications/") + id;
      if (!QFileInfo::exists(path)) continue;
      TKeyFile entry;
      if (!entry.Load(path)) return QString();
      if (entry.Value(kEntry, QStringLiteral("Hidden")) == QLatin1String("true")) return QString();
      const auto tryExec = entry.Value(kEntry, QStringLiteral("TryExec"));
      if (tryExec && !tryExec->isEmpty()) {
        const QString program =
            QDir::isAbsolutePath(*tryExec) ? *tryExec : QStandardPaths::findExecutable(*tryExec);
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) return QString();
      }
      return path;
    }
    return QString();
  }

  QStringList MimeappsLists() const {
    QStringList dirs{Dirs.ConfigHome};
    dirs += Dirs.ConfigDirs;
    for (const QString& dir : DataDirsWithHome()) dirs.append(dir + QStringLiteral("/applications"));
    QStringList lists;
    for (const QString& dir : dirs) {
      for (const QString& desktop : Dirs.CurrentDesktops) {
        lists.append(dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
      }
      lists.append(dir + QStringLiteral("/mimeapps.list"));
    }
    return lists;
  }

  // The desktop entry the desktop opens the type's files with; only a default
  // that was chosen counts.
  std::optional<QString> DefaultApplication(const QString& type) const {
    for (const QString& list : MimeappsLists()) {
      TKeyFile file;
      if (!file.Load(list)) continue;
      for (const QString& id : file.List(kDefaults, type)) {
        if (!DesktopFile(id).isEmpty()) return id;
      }
    }
    return std::nullopt;
  }

  static QString StoredCommand(const TKeyFile& entry) {
    const QString exec = entry.Value(kEntry, QStringLiteral("Exec")).value_or(QString());
    const auto command = entry.Value(kEntry, kCommandKey);
    // Believed only while the entry still runs what it says.
    if (command && ExecFromCommand(*command) == exec) return *command;
    return CommandFromExec(exec);
  }

  std::optional<QString> ReadCommand(const QString& cls, const QString& verb) const {
    const QList<TOwnEntry> own = OwnEntries(cls, verb);
    if (!SameText(verb, kOpenVerb)) {
      if (own.isEmpty()) return std::nullopt;
      return StoredCommand(own.first().File);
    }
    const auto id = DefaultApplication(ClassType(cls));
    if (!id) return std::nullopt;
    const QString file = DesktopFile(*id);
    for (const TOwnEntry& entry : own) {
      if (entry.Id == *id && entry.Path == file) return StoredCommand(entry.File);
    }
    TKeyFile other;
    if (!other.Load(file)) return std::nullopt;
    return CommandFromExec(other.Value(kEntry, QStringLiteral("Exec")).value_or(QString()));
  }

  QString EntryName(const QString& program) const {
    const QString base = QFileInfo(program).completeBaseName();
    if (base.isEmpty()) return QStringLiteral("?");
    return base.left(1).toUpper() + base.mid(1);
  }

  void WriteCommand(const QString& cls, const QString& verb, const QString& command) {
    auto package = EnsureClassPackage(cls);
    if (!package) FailedToSetData();
    const QList<TOwnEntry> own = OwnEntries(cls, verb);
    const QString id = own.isEmpty()
                           ? FileNamePart(cls) + QLatin1Char('-') + FileNamePart(verb) + QStringLiteral(".desktop")
                           : own.first().Id;
    const QString exec = ExecFromCommand(command);
    const QStringList args = SplitExec(exec);
    const QString program = args.value(0);

    TKeyFile entry;
    entry.SetValue(kEntry, QStringLiteral("Type"), QStringLiteral("Application"));
    entry.SetValue(kEntry, QStringLiteral("Version"), QStringLiteral("1.4"));
    entry.SetValue(kEntry, QStringLiteral("Name"), EntryName(program));
    entry.SetValue(kEntry, QStringLiteral("Icon"), QFileInfo(program).completeBaseName().toLower());
    entry.SetValue(kEntry, QStringLiteral("Exec"), exec);
    if (QDir::isAbsolutePath(program)) entry.SetValue(kEntry, QStringLiteral("TryExec"), program);
    entry.SetList(kEntry, QStringLiteral("MimeType"), {package->MimeType});
    // Opened through its documents only; the program's own menu entry is installed apart.
    entry.SetValue(kEntry, QStringLiteral("NoDisplay"), QStringLiteral("true"));
    entry.SetValue(kEntry, QStringLiteral("Terminal"), QStringLiteral("false"));
    entry.SetValue(kEntry, kClassKey, cls);
    entry.SetValue(kEntry, kVerbKey, verb);
    entry.SetValue(kEntry, kCommandKey, command);
    if (!QDir().mkpath(ApplicationsDir()) || !entry.Save(ApplicationsDir() + QLatin1Char('/') + id)) {
      FailedToSetData();
    }
    DesktopDirty = true;

    TKeyFile mimeapps;
    mimeapps.Load(MimeappsFile());
    const QString& type = package->MimeType;
    QStringList added = mimeapps.List(kAdded, type);
    added.removeAll(id);
    if (SameText(verb, kOpenVerb)) {
      added.prepend(id);
      QStringList defaults = mimeapps.List(kDefaults, type);
      defaults.removeAll(id);
      defaults.prepend(id);
      mimeapps.SetList(kDefaults, type, defaults);
    } else {
      added.append(id);
    }
    mimeapps.SetList(kAdded, type, added);
    QStringList removed = mimeapps.List(kRemoved, type);
    removed.removeAll(id);
    mimeapps.SetList(kRemoved, type, removed);
    if (!QDir().mkpath(Dirs.ConfigHome) || !mimeapps.Save(MimeappsFile())) FailedToSetData();

    // A desktop's own list would outrank the common one.
    if (SameText(verb, kOpenVerb)) {
      for (const QString& desktop : Dirs.CurrentDesktops) {
        const QString list = Dirs.ConfigHome + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        TKeyFile file;
        if (!file.Load(list) || !file.RawValue(kDefaults, type)) continue;
        file.Remove(kDefaults, type);
        if (!file.Save(list)) FailedToSetData();
      }
    }
  }

  // Deletes the entries and every mention of them in the user's list.
  bool DeleteEntries(const QList<TOwnEntry>& entries) {
    if (entries.isEmpty()) return false;
    TKeyFile mimeapps;
    const bool haveList = mimeapps.Load(MimeappsFile());
    for (const TOwnEntry& entry : entries) {
      QFile::remove(entry.Path);
      if (!haveList) continue;
      for (const QString& group : {kDefaults, kAdded}) {
        for (const QString& type : mimeapps.Keys(group)) {
          QStringList ids = mimeapps.List(group, type);
          if (ids.removeAll(entry.Id) > 0) mimeapps.SetList(group, type, ids);
        }
      }
    }
    if (haveList) mimeapps.Save(MimeappsFile());
    DesktopDirty = true;
    return true;
  }
};

TXdgRegistry::TXdgRegistry(TXdgDirs dirs, std::vector<TXdgClassHints> hints)
    : impl_(std::make_unique<TImpl>(std::move(dirs), std::move(hints))) {}

TXdgRegistry::~TXdgRegistry() {
  if (impl_->MimeDirty) impl_->UpdateMimeDatabase();
  if (impl_->DesktopDirty) impl_->UpdateDesktopDatabase();
}

void TXdgRegistry::SetProgramFile(const QString& fileName) { impl_->ProgramFile = fileName; }

QString TXdgRegistry::MimeTypeOfClass(const QString& className) const { return impl_->ClassType(className); }

QString TXdgRegistry::DesktopIdOf(const QString& className, const QString& verb) const {
  const auto own = impl_->OwnEntries(className, verb);
  if (!own.isEmpty()) return own.first().Id;
  return FileNamePart(className) + QLatin1Char('-') + FileNamePart(verb) + QStringLiteral(".desktop");
}

void TXdgRegistry::Flush() {
  if (impl_->MimeDirty) impl_->UpdateMimeDatabase();
  if (impl_->DesktopDirty) impl_->UpdateDesktopDatabase();
}

bool TXdgRegistry::OpenKey(const QString& key, bool canCreate) {
  CloseKey();
  if (!canCreate) return OpenKeyReadOnly(key);
  const TImpl::TKey parsed = TImpl::Parse(key);
  using K = TImpl::TKind;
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

bool TXdgRegistry::OpenKeyReadOnly(const QString& key) {
  CloseKey();
  const TImpl::TKey parsed = TImpl::Parse(key);
  using K = TImpl::TKind;
  bool exists = false;
  switch (parsed.Kind) {
    case K::kNone:
      break;
    case K::kClass:
      exists = ReadClassPackage(impl_->ClassPackageFile(parsed.Class)).has_value();
      break;
    case K::kExtension:
      exists = impl_->ReadExtension(parsed.Extension).has_value();
      break;
    case K::kIcon: {
      const auto package = ReadClassPackage(impl_->ClassPackageFile(parsed.Class));
      exists = package && package->DefaultIcon;
      break;
    }
    case K::kShell:
      exists = !impl_->OwnEntries(parsed.Class).isEmpty();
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

QString TXdgRegistry::ReadDefault() {
  if (!impl_->Current) return QString();
  const TImpl::TKey& key = *impl_->Current;
  using K = TImpl::TKind;
  switch (key.Kind) {
    case K::kClass:
      if (auto package = ReadClassPackage(impl_->ClassPackageFile(key.Class))) {
        return package->Comment.value_or(QString());
      }
      return QString();
    case K::kExtension:
      return impl_->ReadExtension(key.Extension).value_or(QString());
    case K::kIcon:
      if (auto package = ReadClassPackage(impl_->ClassPackageFile(key.Class))) {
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
  const TImpl::TKey& key = *impl_->Current;
  using K = TImpl::TKind;
  switch (key.Kind) {
    case K::kClass: {
      auto package = impl_->EnsureClassPackage(key.Class);
      if (!package) FailedToSetData();
      package->Comment = value;
      if (!impl_->SaveClassPackage(key.Class, *package) || !impl_->UpdateMimeDatabase()) FailedToSetData();
      return;
    }
    case K::kExtension:
      impl_->WriteExtension(key.Extension, value);
      return;
    case K::kIcon:
      impl_->WriteIcon(key.Class, value);
      return;
    case K::kCommand:
      impl_->WriteCommand(key.Class, key.Verb, value);
      return;
    default:
      // The desktop has no place for a value on the keys between.
      FailedToSetData();
  }
}

void TXdgRegistry::CloseKey() {
  impl_->Current.reset();
  impl_->ReadOnly = false;
  Flush();
}

bool TXdgRegistry::DeleteKey(const QString& key) {
  CloseKey();
  const TImpl::TKey parsed = TImpl::Parse(key);
  using K = TImpl::TKind;
  bool deleted = false;
  switch (parsed.Kind) {
    case K::kNone:
      return false;
    case K::kExtension:
      deleted = QFile::remove(impl_->ExtensionPackageFile(parsed.Extension));
      impl_->MimeDirty = impl_->MimeDirty || deleted;
      break;
    case K::kClass: {
      const QString file = impl_->ClassPackageFile(parsed.Class);
      if (auto package = ReadClassPackage(file)) impl_->RemoveIcons(package->MimeType);
      deleted = QFile::remove(file);
      impl_->MimeDirty = impl_->MimeDirty || deleted;
      deleted = impl_->DeleteEntries(impl_->OwnEntries(parsed.Class)) || deleted;
      break;
    }
    case K::kIcon: {
      auto package = ReadClassPackage(impl_->ClassPackageFile(parsed.Class));
      if (!package || !package->DefaultIcon) return false;
      impl_->RemoveIcons(package->MimeType);
      package->DefaultIcon.reset();
      deleted = impl_->SaveClassPackage(parsed.Class, *package);
      break;
    }
    case K::kShell:
      deleted = impl_->DeleteEntries(impl_->OwnEntries(parsed.Class));
      break;
    case K::kVerb:
    case K::kCommand:
      deleted = impl_->DeleteEntries(impl_->OwnEntries(parsed.Class, parsed.Verb));
      break;
  }
  Flush();
  return deleted;
}

}  // namespace folion
