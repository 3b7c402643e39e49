// The XML and JSON readers: OPML, CherryTree and TreeLine files.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <vector>

#include "ExchangeFiles.h"
#include "TextImport.h"

namespace folion {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }
// A view of Qt's UTF-16 for the builder, which stores it without a detour
// through UTF-8.
std::u16string_view Utf16(QStringView text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}
std::string Utf8(QStringView text) { return text.toString().toStdString(); }

// The XML reader's common rules: no DTD (so no entity of its own, internal
// or external, is ever expanded), nesting and value sizes bounded, every
// fault reported with its place.
class TXmlInput {
 public:
  TXmlInput(std::string_view bytes, std::string source)
      : data_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))),
        reader_(data_),
        source_(std::move(source)) {
    reader_.setNamespaceProcessing(false);
    // Nothing declared can be expanded (a DTD is refused), but keep any
    // expansion small all the same.
    reader_.setEntityExpansionLimit(0);
    const qsizetype first = data_.indexOf('<');
    const QByteArray lead = data_.left(first < 0 ? data_.size() : first);
    const QByteArray bom = QByteArray("\xEF\xBB\xBF");
    if (first < 0 || !QByteArray(lead).replace(bom, "").trimmed().isEmpty())
      throw ImportError(source_, "Soubor není dokument XML.", 1, 1);
  }

  // The next start or end element; false at the end of the document.
  bool Next() {
    for (;;) {
      const QXmlStreamReader::TokenType token = reader_.readNext();
      switch (token) {
        case QXmlStreamReader::DTD:
          Fail("Soubor obsahuje definici typu dokumentu (DTD), která se nezpracovává.");
        case QXmlStreamReader::EntityReference:
          Fail("Soubor odkazuje na nedefinovanou entitu „" + Utf8(reader_.name()) + "“.");
        case QXmlStreamReader::StartElement:
          if (++depth_ > kMaxImportDepth + 4)
            Fail("Příliš hluboké vnoření (více než " + std::to_string(kMaxImportDepth) +
                 " úrovní).");
          return true;
        case QXmlStreamReader::EndElement:
          --depth_;
          return true;
        case QXmlStreamReader::Invalid:
          CheckError();
          break;
        case QXmlStreamReader::EndDocument:
          CheckError();
          return false;
        default:
          break;
      }
    }
  }

  QXmlStreamReader& Reader() { return reader_; }
  bool IsStart() const { return reader_.isStartElement(); }
  bool IsStart(const char* name) const {
    return reader_.isStartElement() && reader_.name() == QLatin1String(name);
  }
  bool IsEnd(const char* name) const {
    return reader_.isEndElement() && reader_.name() == QLatin1String(name);
  }

  std::string Attribute(const char* name) {
    const QStringView value = reader_.attributes().value(QLatin1String(name));
    CheckSize(value.size());
    return Utf8(value);
  }
  bool HasAttribute(const char* name) const {
    return reader_.attributes().hasAttribute(QLatin1String(name));
  }

  // The text inside the current element, which holds no elements.
  QString ElementText() {
    QString text = reader_.readElementText(QXmlStreamReader::IncludeChildElements);
    CheckError();
    --depth_;  // readElementText consumed the end element
    CheckSize(text.size());
    return text;
  }

  void CheckRoot(const char* root, const char* kind) {
    if (!Next() || !IsStart(root))
      Fail(std::string("Soubor není ") + kind + " (kořenový prvek je „" + Utf8(reader_.name()) +
           "“, očekáván „" + root + "“).");
  }

  [[noreturn]] void Fail(const std::string& message) {
    throw ImportError(source_, message, reader_.lineNumber(), reader_.columnNumber());
  }

  void CheckSize(qsizetype size) {
    // UTF-16 units; each is at least one byte of the stored text.
    if (static_cast<std::size_t>(size) > kMaxImportValue)
      Fail("Hodnota je příliš dlouhá (více než " + std::to_string(kMaxImportValue >> 20) +
           " MiB).");
  }

 private:
  void CheckError() {
    if (!reader_.hasError()) return;
    Fail("Chybný zápis XML (" + Utf8(reader_.errorString()) + ").");
  }

  QByteArray data_;
  QXmlStreamReader reader_;
  std::string source_;
  std::size_t depth_ = 0;
};

TImportResult ReadOpml(std::string_view bytes, const std::string& source) {
  TXmlInput xml(bytes, source);
  xml.CheckRoot("opml", "soubor OPML");
  TOutlineBuilder builder;
  bool inBody = false;
  // Our own export keeps texts' breaks as stored; any other's are LF.
  std::vector<bool> exact;
  while (xml.Next()) {
    if (xml.IsStart("body")) inBody = true;
    if (xml.IsEnd("body")) inBody = false;
    if (!inBody) continue;
    if (xml.IsStart("outline")) {
      if (builder.Depth() >= kMaxImportDepth) xml.Fail("Příliš hluboké vnoření osnovy.");
      const bool ours = builder.Depth() == 0 ? xml.HasAttribute("folionTag") : exact.back();
      std::optional<std::uint8_t> tag;
      if (builder.Depth() == 0 && ours) {
        bool ok = false;
        const uint value = QString::fromStdString(xml.Attribute("folionTag")).toUInt(&ok);
        if (ok && value < 256) tag = static_cast<std::uint8_t>(value);
      }
      const QXmlStreamAttributes attributes = xml.Reader().attributes();
      const QStringView note = attributes.value(QLatin1String("_note"));
      xml.CheckSize(note.size());
      builder.Begin(xml.Attribute("text"), Utf16(note), ours, tag);
      exact.push_back(ours);
    } else if (xml.IsEnd("outline")) {
      builder.End();
      exact.pop_back();
    }
  }
  return builder.Finish();
}

TImportResult ReadCherryTree(std::string_view bytes, const std::string& source) {
  TXmlInput xml(bytes, source);
  xml.CheckRoot("cherrytree", "sešit CherryTree (.ctd)");
  TOutlineBuilder builder;
  // A node's name comes with its start, its text with the elements inside
  // it, before its first child; the record is made at whichever comes first:
  // its first child or its end.
  struct TPending {
    std::string Name;
    QString Text;
    bool Made = false;
  };
  std::vector<TPending> open;
  const auto make = [&] {
    TPending& node = open.back();
    if (node.Made) return;
    builder.Begin(node.Name, Utf16(node.Text));
    node.Made = true;
  };
  while (xml.Next()) {
    if (xml.IsStart("node")) {
      if (open.size() >= kMaxImportDepth) xml.Fail("Příliš hluboké vnoření uzlů.");
      if (!open.empty()) make();
      open.push_back({xml.Attribute("name"), {}, false});
    } else if (xml.IsEnd("node")) {
      make();
      builder.End();
      open.pop_back();
    } else if (!open.empty() && xml.IsStart("rich_text")) {
      open.back().Text += xml.ElementText();
    } else if (!open.empty() && xml.IsStart("codebox")) {
      // A code box stands on lines of its own.
      QString& text = open.back().Text;
      if (!text.isEmpty() && text.back() != QLatin1Char('\n')) text += QLatin1Char('\n');
      text += xml.ElementText();
      text += QLatin1Char('\n');
    } else if (!open.empty() && xml.IsStart("cell")) {
      QString& text = open.back().Text;
      text += xml.ElementText();
      text += QLatin1Char('\t');
    } else if (!open.empty() && xml.IsEnd("row")) {
      QString& text = open.back().Text;
      if (!text.isEmpty() && text.back() == QLatin1Char('\t')) text.back() = QLatin1Char('\n');
    }
  }
  return builder.Finish();
}

// --- TreeLine ----------------------------------------------------------

// TreeLine keeps its text fields as HTML: breaks as <br />, markup for
// bold and the like, entities for "<", "&"... Three plain passes, in this
// order: breaks become LF, the remaining tags go, entities are decoded (so
// a tag inside an entity's letters still joins them, as it always has).

// The length of a break at i ("<br>", "<br />" and a LF after it, "</p>",
// "</div>" and the white space after them), any case; 0 if none is there.
qsizetype BreakAt(QStringView text, qsizetype i) {
  const auto startsHere = [&](QLatin1String word) {
    return text.size() - i >= word.size() &&
           text.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
  };
  if (startsHere(QLatin1String("<br"))) {
    qsizetype k = i + 3;
    while (k < text.size() && text[k].isSpace()) ++k;
    if (k < text.size() && text[k] == QLatin1Char('/')) ++k;
    if (k < text.size() && text[k] == QLatin1Char('>')) {
      ++k;
      if (k < text.size() && text[k] == QLatin1Char('\n')) ++k;
      return k - i;
    }
    return 0;
  }
  for (const QLatin1String word : {QLatin1String("</p>"), QLatin1String("</div>")}) {
    if (!startsHere(word)) continue;
    qsizetype k = i + word.size();
    while (k < text.size() && text[k].isSpace()) ++k;
    return k - i;
  }
  return 0;
}

QString WithoutBreaksAndTags(QStringView html) {
  QString broken;
  broken.reserve(html.size());
  qsizetype last = 0;
  for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0;
       i = html.indexOf(QLatin1Char('<'), i)) {
    const qsizetype length = BreakAt(html, i);
    if (length == 0) {
      ++i;
      continue;
    }
    broken += html.mid(last, i - last);
    broken += QLatin1Char('\n');
    i += length;
    last = i;
  }
  broken += html.mid(last);
  // A tag is "<" up to the next ">"; a "<" without one stays.
  QString out;
  out.reserve(broken.size());
  last = 0;
  for (qsizetype i = broken.indexOf(QLatin1Char('<')); i >= 0;
       i = broken.indexOf(QLatin1Char('<'), last)) {
    const qsizetype close = broken.indexOf(QLatin1Char('>'), i + 1);
    if (close < 0) break;
    out += QStringView(broken).mid(last, i - last);
    last = close + 1;
  }
  out += QStringView(broken).mid(last);
  return out;
}

bool IsAsciiLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool IsHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// "&name;" or "&#digits;" / "&#xdigits;" (hex digits either way) at i: its
// length, 0 if there is none.
qsizetype EntityAt(QStringView text, qsizetype i) {
  qsizetype k = i + 1;
  if (k < text.size() && text[k] == QLatin1Char('#')) {
    ++k;
    if (k < text.size() && text[k] == QLatin1Char('x')) ++k;
    const qsizetype digits = k;
    while (k < text.size() && IsHexDigit(text[k])) ++k;
    if (k == digits) return 0;
  } else {
    while (k < text.size() && IsAsciiLetter(text[k])) ++k;
    if (k == i + 1) return 0;
  }
  return k < text.size() && text[k] == QLatin1Char(';') ? k + 1 - i : 0;
}

QString Entity(QStringView entity) {
  const QStringView name = entity.mid(1, entity.size() - 2);
  if (name == QLatin1String("lt")) return QStringLiteral("<");
  if (name == QLatin1String("gt")) return QStringLiteral(">");
  if (name == QLatin1String("amp")) return QStringLiteral("&");
  if (name == QLatin1String("quot")) return QStringLiteral("\"");
  if (name == QLatin1String("apos")) return QStringLiteral("'");
  if (name == QLatin1String("nbsp")) return QString(QChar(0xA0));
  if (name.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x'));
    const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
    if (ok && code > 0 && code <= 0x10FFFF) {
      const char32_t c = code;
      return QString::fromUcs4(&c, 1);
    }
  }
  return entity.toString();
}

QString PlainOfHtml(const QString& html) {
  const QString text = html.contains(QLatin1Char('<')) ? WithoutBreaksAndTags(html) : html;
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0;
       i = text.indexOf(QLatin1Char('&'), i)) {
    const qsizetype length = EntityAt(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    out += QStringView(text).mid(last, i - last);
    out += Entity(QStringView(text).mid(i, length));
    i += length;
    last = i;
  }
  out += QStringView(text).mid(last);
  return out;
}

// line and column of a byte offset.
void PlaceOf(std::string_view bytes, qsizetype offset, std::int64_t& line, std::int64_t& column) {
  line = 1;
  column = 1;
  const std::size_t end =
      std::min(bytes.size(), static_cast<std::size_t>(std::max<qsizetype>(0, offset)));
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
}

// A title line, "{*Field*}" by "{*Field*}" with the text between, read once
// per format rather than once per node.
struct TTitlePiece {
  QString Before;
  QString Field;
};

struct TTreeLineFormat {
  std::vector<TTitlePiece> Title;
  QString TitleEnd;
  QStringList Fields;
};

void ParseTitleLine(const QString& line, TTreeLineFormat& format) {
  static const QRegularExpression field(QStringLiteral("\\{\\*([^*{}]+)\\*\\}"));
  qsizetype last = 0;
  for (auto it = field.globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    format.Title.push_back({line.mid(last, m.capturedStart() - last), m.captured(1)});
    last = m.capturedEnd();
  }
  format.TitleEnd = line.mid(last);
}

QString TitleOf(const TTreeLineFormat& format, const QJsonObject& data, QStringList& used) {
  QString title;
  for (const TTitlePiece& piece : format.Title) {
    title += piece.Before;
    title += data.value(piece.Field).toString();
    used << piece.Field;
  }
  title += format.TitleEnd;
  if (used.isEmpty() && !format.Fields.isEmpty()) {
    title = data.value(format.Fields.front()).toString();
    used << format.Fields.front();
  }
  return title;
}

TImportResult ReadTreeLine(std::string_view bytes, const std::string& source) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2))
    throw ImportError(source, "Soubor je příliš velký.");
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
  if (error.error != QJsonParseError::NoError) {
    std::int64_t line = 0;
    std::int64_t column = 0;
    PlaceOf(bytes, error.offset, line, column);
    const std::string why = error.error == QJsonParseError::DeepNesting ? "příliš hluboké vnoření"
                                                                        : Utf8(error.errorString());
    throw ImportError(source, "Chybný zápis JSON (" + why + ").", line, column);
  }
  const QJsonObject root = document.object();
  if (!document.isObject() || !root.value(QStringLiteral("nodes")).isArray() ||
      !root.value(QStringLiteral("properties")).isObject())
    throw ImportError(source,
                      "Soubor není soubor TreeLine (.trln): chybí „nodes“ nebo „properties“.");

  QHash<QString, TTreeLineFormat> formats;
  for (const auto& value : root.value(QStringLiteral("formats")).toArray()) {
    const QJsonObject format = value.toObject();
    TTreeLineFormat entry;
    ParseTitleLine(format.value(QStringLiteral("titleline")).toString(), entry);
    for (const auto& field : format.value(QStringLiteral("fields")).toArray())
      entry.Fields << field.toObject().value(QStringLiteral("fieldname")).toString();
    formats.insert(format.value(QStringLiteral("formatname")).toString(), entry);
  }
  QHash<QString, QJsonObject> nodes;
  for (const auto& value : root.value(QStringLiteral("nodes")).toArray()) {
    const QJsonObject node = value.toObject();
    nodes.insert(node.value(QStringLiteral("uid")).toString(), node);
  }

  TOutlineBuilder builder;
  // Depth first, with a stack of its own: the children are named by uid, so
  // nesting (or a cycle) is as deep as the file makes it.
  struct TFrame {
    QJsonArray Children;
    qsizetype Next = 0;
  };
  std::vector<TFrame> stack;
  QSet<QString> seen;
  const auto open = [&](const QString& uid) {
    const auto found = nodes.constFind(uid);
    if (found == nodes.constEnd())
      throw ImportError(source, "Uzel „" + Utf8(uid) + "“ v souboru chybí.");
    if (seen.contains(uid))
      throw ImportError(source, "Uzel „" + Utf8(uid) + "“ je ve stromu víckrát (cyklus).");
    if (stack.size() >= kMaxImportDepth)
      throw ImportError(source, "Příliš hluboké vnoření (více než " +
                                    std::to_string(kMaxImportDepth) + " úrovní).");
    seen.insert(uid);
    const QJsonObject& node = *found;
    const QJsonObject data = node.value(QStringLiteral("data")).toObject();
    TTreeLineFormat format = formats.value(node.value(QStringLiteral("format")).toString());
    if (format.Fields.isEmpty()) format.Fields = data.keys();
    QStringList used;
    const QString title = TitleOf(format, data, used);
    // The other fields are the text: one alone as it is, several as
    // "Field: value" lines.
    QStringList rest;
    for (const QString& field : format.Fields)
      if (!used.contains(field) && data.contains(field)) rest << field;
    QString text;
    for (const QString& field : rest) {
      if (!text.isEmpty()) text += QLatin1Char('\n');
      if (rest.size() > 1) text += field + QLatin1String(": ");
      text += PlainOfHtml(data.value(field).toString());
    }
    builder.Begin(Utf8(PlainOfHtml(title)), Utf16(text));
    stack.push_back({node.value(QStringLiteral("children")).toArray(), 0});
  };
  const QJsonArray top = root.value(QStringLiteral("properties"))
                             .toObject()
                             .value(QStringLiteral("topnodes"))
                             .toArray();
  for (const auto& uid : top) {
    open(uid.toString());
    while (!stack.empty()) {
      TFrame& frame = stack.back();
      if (frame.Next < frame.Children.size()) {
        open(frame.Children.at(frame.Next++).toString());
      } else {
        stack.pop_back();
        builder.End();
      }
    }
  }
  return builder.Finish();
}

}  // namespace

TImportResult ImportBytes(TImportFormat format, std::string_view bytes, const std::string& source) {
  switch (format) {
    case TImportFormat::Text:
      return ReadTextImport(bytes, source);
    case TImportFormat::Markdown:
      return ReadMarkdownImport(bytes, source);
    case TImportFormat::Opml:
      return ReadOpml(bytes, source);
    case TImportFormat::CherryTree:
      return ReadCherryTree(bytes, source);
    case TImportFormat::TreeLine:
      break;
  }
  return ReadTreeLine(bytes, source);
}

}  // namespace folion
