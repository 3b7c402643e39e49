#include "XdgMimePackages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>

namespace folion::xdg {

namespace {

const QString kMimeNamespace =
    QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// Stored in the packages and compared on reading, so with another value the class names in files
// already written would no longer be found.
const QString kOwnNamespace = QStringLiteral("urn:folion:file-class");
// The language of the program's texts, as the class descriptions it compares.
const QString kProgramLanguage = QStringLiteral("cs");

// QSaveFile collects the output in a temporary file and puts it in place on commit, so a failed
// write leaves the previous package as it was and a reader never meets half a file.
bool WriteXml(const QString& fileName, const std::function<void(QXmlStreamWriter&)>& body) {
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  // Declared before the root is opened, both namespaces land on mime-info itself, and the elements
  // the body writes inherit them.
  xml.writeDefaultNamespace(kMimeNamespace);
  xml.writeNamespace(kOwnNamespace, QStringLiteral("fa"));
  xml.writeStartElement(kMimeNamespace, QStringLiteral("mime-info"));
  body(xml);
  xml.writeEndElement();
  xml.writeEndDocument();
  return !xml.hasError() && file.commit();
}

bool HasWildcard(QStringView text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[');
  });
}

// The pattern has to cover the whole name. "*.txt" ends in the suffix test, "makefile" in the
// plain comparison, and "*.[ch]" in the regular expression, which wildcardToRegularExpression
// anchors at both ends.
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

// Elements are read flat, whatever their nesting, and a later one overwrites an earlier one of the
// same kind, so the result describes one type per file.
std::optional<TMimePackage> ReadMimePackage(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  TMimePackage package;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (xml.namespaceUri() == kMimeNamespace) {
      if (name == QLatin1String("mime-type")) {
        package.MimeType = xml.attributes().value(QLatin1String("type")).toString();
      } else if (name == QLatin1String("comment")) {
        // A comment without a language is the untranslated one; those in languages other than the
        // program's are passed over.
        const auto language = xml.attributes().value(QLatin1String("xml:lang"));
        if (language.isEmpty()) {
          package.Comment = xml.readElementText();
        } else if (language == kProgramLanguage) {
          package.LocalComment = xml.readElementText();
        }
      } else if (name == QLatin1String("icon")) {
        package.Icon = xml.attributes().value(QLatin1String("name")).toString();
      }
    } else if (xml.namespaceUri() == kOwnNamespace) {
      // A class package names its class in "name", an extension package in "class". Both end up in
      // ClassName, so callers can treat the two alike.
      if (name == QLatin1String("class")) {
        package.ClassName = xml.attributes().value(QLatin1String("name")).toString();
      } else if (name == QLatin1String("extension")) {
        package.ClassName = xml.attributes().value(QLatin1String("class")).toString();
      } else if (name == QLatin1String("default-icon")) {
        package.DefaultIcon = xml.readElementText();
      }
    }
  }
  if (package.MimeType.isEmpty()) return std::nullopt;
  return package;
}

// The type and class name must be filled in. LocalComment and Icon are not written: the icon name
// is derived from the type instead. A null hint, or one without magic, leaves the magic element
// out.
bool WriteClassPackage(const QString& fileName, const TMimePackage& package,
                       const TXdgClassHints* hint) {
  return WriteXml(fileName, [&](QXmlStreamWriter& xml) {
    xml.writeStartElement(kMimeNamespace, QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), package.MimeType);
    // An empty comment is left out, so it reads back as no comment rather than as an empty one.
    if (package.Comment && !package.Comment->isEmpty()) {
      xml.writeTextElement(kMimeNamespace, QStringLiteral("comment"), *package.Comment);
    }
    xml.writeEmptyElement(kMimeNamespace, QStringLiteral("icon"));
    xml.writeAttribute(QStringLiteral("name"), IconName(package.MimeType));
    if (hint && !hint->Magic.isEmpty()) {
      xml.writeStartElement(kMimeNamespace, QStringLiteral("magic"));
      xml.writeAttribute(QStringLiteral("priority"), QStringLiteral("50"));
      // The match element is empty and closes itself: the attributes that follow belong to it, and
      // the end element after them closes magic.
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

bool WriteExtensionPackage(const QString& fileName, const TExtensionBinding& binding) {
  return WriteXml(fileName, [&](QXmlStreamWriter& xml) {
    xml.writeStartElement(kMimeNamespace, QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), binding.MimeType);
    xml.writeEmptyElement(kMimeNamespace, QStringLiteral("glob"));
    xml.writeAttribute(QStringLiteral("pattern"),
                       QStringLiteral("*.") + binding.Extension.toLower());
    xml.writeEmptyElement(kOwnNamespace, QStringLiteral("extension"));
    xml.writeAttribute(QStringLiteral("class"), binding.Class);
    xml.writeEndElement();
  });
}

// The order of the folders decides, then the file names in sorted order, so the result is stable
// when several packages define the type. A missing folder lists no files and is passed over.
std::optional<TMimePackage> InstalledPackageOf(const QStringList& dataDirs,
                                               const QString& mimeType) {
  for (const QString& dir : dataDirs) {
    const QDir packages(dir + QStringLiteral("/mime/packages"));
    for (const QString& name :
         packages.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
      auto package = ReadMimePackage(packages.filePath(name));
      if (package && package->MimeType.compare(mimeType, Qt::CaseInsensitive) == 0) return package;
    }
  }
  return std::nullopt;
}

// For example, "text/plain" becomes "text-plain".
QString IconName(const QString& mimeType) {
  return QString(mimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
}

namespace {

void Consider(TGlobMatch& best, int weight, const QString& pattern, const QString& type) {
  if (weight > best.Weight || (weight == best.Weight && pattern.size() > best.Length)) {
    best = TGlobMatch{weight, pattern.size(), {type}};
  } else if (weight == best.Weight && pattern.size() == best.Length && !best.Types.contains(type)) {
    best.Types.append(type);
  }
}

}  // namespace

TGlobMatch TypesOfName(const QStringList& dataDirs, const QString& fileName) {
  // As the desktop's own lookup: a case-sensitive glob that matches the name
  // as written wins over every glob that matches it only without regard to
  // case ("main.c" is C, not the C++ of "*.C").
  TGlobMatch exact;
  TGlobMatch best;
  QSet<QString> blocked;
  for (const QString& dir : dataDirs) {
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
      const bool cs =
          parts.size() > 3 && parts[3].split(QLatin1Char(',')).contains(QLatin1String("cs"));
      if (!GlobMatches(pattern, fileName, cs)) continue;
      Consider(cs ? exact : best, parts[0].toInt(), pattern, type);
    }
    // A type that drops its globs here drops those of the directories after.
    blocked.unite(noGlobs);
  }
  return exact.Types.isEmpty() ? best : exact;
}

}  // namespace folion::xdg
