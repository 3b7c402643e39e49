// The XML readers (OPML, CherryTree) and the choice of reader by format.
#include <QByteArray>
#include <QXmlStreamReader>
#include <vector>

#include "ExchangeFiles.h"
#include "ImportReaders.h"
#include "TextImport.h"

namespace folion {

namespace {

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
