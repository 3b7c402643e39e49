// The TreeLine reader: its JSON nodes, their HTML text fields and title lines.
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ImportReaders.h"
#include "TextImport.h"

namespace folion {

namespace {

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

// text with each piece that starts at a mark replaced: pieceAt(text, i)
// tells the length of the piece at i (0: none, the mark stays), replace(piece)
// what stands for it.
template <class TPieceAt, class TReplace>
QString ReplacePieces(QStringView text, QChar mark, TPieceAt pieceAt, TReplace replace) {
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  for (qsizetype i = text.indexOf(mark); i >= 0; i = text.indexOf(mark, i)) {
    const qsizetype length = pieceAt(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    out += text.mid(last, i - last);
    out += replace(text.mid(i, length));
    i += length;
    last = i;
  }
  out += text.mid(last);
  return out;
}

QString WithoutBreaksAndTags(QStringView html) {
  const QString broken =
      ReplacePieces(html, QLatin1Char('<'), BreakAt, [](QStringView) { return QLatin1Char('\n'); });
  // A tag is "<" up to the next ">"; a "<" without one stays.
  QString out;
  out.reserve(broken.size());
  qsizetype last = 0;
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
  QString text = html.contains(QLatin1Char('<')) ? WithoutBreaksAndTags(html) : html;
  if (!text.contains(QLatin1Char('&'))) return text;
  return ReplacePieces(text, QLatin1Char('&'), EntityAt, Entity);
}

// Where a byte offset is: lines and columns (characters) counted from 1.
struct TPlace {
  std::int64_t Line = 1;
  std::int64_t Column = 1;
};

TPlace PlaceOf(std::string_view bytes, qsizetype offset) {
  TPlace place;
  const std::size_t end =
      std::min(bytes.size(), static_cast<std::size_t>(std::max<qsizetype>(0, offset)));
  for (std::size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n') {
      ++place.Line;
      place.Column = 1;
    } else if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
      ++place.Column;
    }
  }
  return place;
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

}  // namespace

TImportResult ReadTreeLine(std::string_view bytes, const std::string& source) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2))
    throw ImportError(source, "Soubor je příliš velký.");
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
  if (error.error != QJsonParseError::NoError) {
    const TPlace place = PlaceOf(bytes, error.offset);
    const std::string why = error.error == QJsonParseError::DeepNesting ? "příliš hluboké vnoření"
                                                                        : Utf8(error.errorString());
    throw ImportError(source, "Chybný zápis JSON (" + why + ").", place.Line, place.Column);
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
    // The node's format as it is, copied only when it names no fields.
    TTreeLineFormat own;
    const auto kindFound = formats.constFind(node.value(QStringLiteral("format")).toString());
    const TTreeLineFormat* kind = kindFound == formats.constEnd() ? &own : &*kindFound;
    if (kind->Fields.isEmpty()) {
      if (kind != &own) own = *kind;
      own.Fields = data.keys();
      kind = &own;
    }
    const TTreeLineFormat& format = *kind;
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

}  // namespace folion
