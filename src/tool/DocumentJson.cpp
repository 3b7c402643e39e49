#include "DocumentJson.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "CodePage1250.h"
#include "FLDocumentObjects.h"
#include "JsonSyntax.h"
#include "NativeFormat.h"
#include "TextBoundary.h"

namespace folion {

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kSinkChunk = 1 << 20;

void AppendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Names and texts are Windows-1250 bytes; JSON carries them as UTF-8.
void AppendTextString(std::string& out, std::string_view bytes) {
  AppendJsonString(out, Cp1250ToUtf8(bytes));
}

void AppendRecordTail(std::string& out, std::string_view text, std::int32_t selStart,
                      std::int32_t selLength) {
  out += "\"text\":";
  AppendTextString(out, text);
  out += ",\"selStart\":";
  AppendInteger(out, selStart);
  out += ",\"selLength\":";
  AppendInteger(out, selLength);
}

// Reads the fields of one JSON object; path names it in messages.
class TFieldReader {
 public:
  TFieldReader(const QJsonObject& object, std::string path, const std::string& source,
               std::vector<TFieldLoss>* losses)
      : object_(object), path_(std::move(path)), source_(source), losses_(losses) {}

  void String(const char* key, std::string& field, bool isText) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined()) return;
    if (!value.isString()) Fail(FieldPath(key), "musí být řetězec");
    const QString text = value.toString();
    TTextLoss loss;
    field = Utf16ToStored(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                              static_cast<std::size_t>(text.size())),
                          &loss);
    if (isText) field = NormalizeLineBreaks(field);
    if (!loss.Empty() && losses_) losses_->push_back({FieldPath(key), std::move(loss)});
  }

  // A reader of an object inside this one, reporting to the same list.
  TFieldReader Inner(const QJsonObject& object, std::string path) const {
    return TFieldReader(object, std::move(path), source_, losses_);
  }

  void Boolean(const char* key, bool& field) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined()) return;
    if (!value.isBool()) Fail(FieldPath(key), "musí být true nebo false");
    field = value.toBool();
  }

  void Byte(const char* key, std::uint8_t& field) const {
    std::int64_t number = 0;
    if (!Integer(key, 0, 255, number)) return;
    field = static_cast<std::uint8_t>(number);
  }

  bool Int32(const char* key, std::int32_t& field) const {
    std::int64_t number = 0;
    if (!Integer(key, std::numeric_limits<std::int32_t>::min(),
                 std::numeric_limits<std::int32_t>::max(), number))
      return false;
    field = static_cast<std::int32_t>(number);
    return true;
  }

  // The array under key, or an empty one when the key is missing.
  QJsonArray Array(const char* key) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined()) return {};
    if (!value.isArray()) Fail(FieldPath(key), "musí být pole");
    return value.toArray();
  }

  QJsonObject Element(const QJsonArray& array, const char* key, qsizetype index) const {
    const QJsonValue value = array.at(index);
    if (!value.isObject()) Fail(ElementPath(key, index), "musí být objekt");
    return value.toObject();
  }

  std::string ElementPath(const char* key, qsizetype index) const {
    return FieldPath(key) + "[" + std::to_string(index) + "]";
  }

 private:
  std::string FieldPath(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
  }

  bool Integer(const char* key, std::int64_t low, std::int64_t high, std::int64_t& number) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined()) return false;
    const double d = value.toDouble();
    if (!value.isDouble() || !std::isfinite(d) || std::trunc(d) != d ||
        d < static_cast<double>(low) || d > static_cast<double>(high))
      Fail(FieldPath(key),
           "musí být celé číslo od " + std::to_string(low) + " do " + std::to_string(high));
    number = static_cast<std::int64_t>(d);
    return true;
  }

  [[noreturn]] void Fail(const std::string& where, const std::string& rule) const {
    throw EJsonError(source_ + " nemá tvar dokumentu: \"" + where + "\" " + rule + ".");
  }

  const QJsonObject& object_;
  std::string path_;
  const std::string& source_;
  std::vector<TFieldLoss>* losses_;
};

std::unique_ptr<TFLDItem> ReadPage(const TFieldReader& reader) {
  auto page = std::make_unique<TFLDItem>();
  reader.String("name", page->Name, false);
  reader.String("text", page->Text, true);
  reader.Int32("selStart", page->SelStart);
  reader.Int32("selLength", page->SelLength);
  return page;
}

std::unique_ptr<TFLDGroup> ReadGroup(const TFieldReader& reader) {
  auto group = std::make_unique<TFLDGroup>();
  reader.String("name", group->Name, false);
  reader.Boolean("expanded", group->Expanded);
  reader.Byte("tag", group->Tag);
  reader.String("text", group->Text, true);
  reader.Int32("selStart", group->SelStart);
  reader.Int32("selLength", group->SelLength);
  const QJsonArray pages = reader.Array("pages");
  for (qsizetype i = 0; i < pages.size(); ++i) {
    const QJsonObject object = reader.Element(pages, "pages", i);
    group->Items.Add(ReadPage(reader.Inner(object, reader.ElementPath("pages", i))));
  }
  return group;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + utf8.size() + 2);
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

std::string NormalizeLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      result += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

TDocumentJsonWriter::TDocumentJsonWriter(TJsonSink& sink, std::int32_t currentGroup,
                                         std::int32_t currentItem)
    : sink_(sink) {
  out_ += "{\"currentGroup\":";
  AppendInteger(out_, currentGroup);
  out_ += ",\"currentItem\":";
  AppendInteger(out_, currentItem);
  out_ += ",\"groups\":[";
}

void TDocumentJsonWriter::FlushIfLarge() {
  if (out_.size() >= kSinkChunk) {
    sink_.Write(out_);
    out_.clear();
  }
}

void TDocumentJsonWriter::Group(std::string_view name, bool expanded, std::uint8_t tag,
                                std::string_view text, std::int32_t selStart,
                                std::int32_t selLength) {
  if (groups_ > 0) out_ += "]},";
  ++groups_;
  pages_ = 0;
  out_ += "{\"name\":";
  AppendTextString(out_, name);
  out_ += ",\"expanded\":";
  out_ += expanded ? "true" : "false";
  out_ += ",\"tag\":";
  AppendInteger(out_, tag);
  out_ += ',';
  AppendRecordTail(out_, text, selStart, selLength);
  out_ += ",\"pages\":[";
  FlushIfLarge();
}

void TDocumentJsonWriter::Page(std::string_view name, std::string_view text, std::int32_t selStart,
                               std::int32_t selLength) {
  if (pages_ > 0) out_ += ',';
  ++pages_;
  out_ += "{\"name\":";
  AppendTextString(out_, name);
  out_ += ',';
  AppendRecordTail(out_, text, selStart, selLength);
  out_ += '}';
  FlushIfLarge();
}

void TDocumentJsonWriter::Finish() {
  if (groups_ > 0) out_ += "]}";
  out_ += "]}\n";
  sink_.Write(out_);
  out_.clear();
}

void WriteDocumentJson(const TAppDocument& document, TJsonSink& sink) {
  TDocumentJsonWriter writer(sink, document.CurrentGroup, document.CurrentItem);
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    writer.Group(group.Name, group.Expanded, group.Tag, group.Text, group.SelStart,
                 group.SelLength);
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& page = group.Items.Get(i);
      writer.Page(page.Name, page.Text, page.SelStart, page.SelLength);
    }
  }
  writer.Finish();
}

void ReadDocumentJson(std::string_view json, const std::string& source, TAppDocument& document,
                      std::vector<TFieldLoss>* losses) {
  // Qt's reader lets through what JSON forbids (unknown escapes, raw control
  // characters, a repeated key keeps its last value) and words its faults in
  // English; the strict check comes first.
  const std::string fault = JsonSyntaxFault(json);
  if (!fault.empty()) throw EJsonError(source + " není platný JSON: " + fault + ".");
  QJsonParseError error{};
  const QJsonDocument parsed = QJsonDocument::fromJson(
      QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError) {
    const TTextPlace place = PlaceOf(json, static_cast<std::size_t>(std::max(error.offset, 0)));
    throw EJsonError(source + " není platný JSON: řádek " + std::to_string(place.Line) +
                     ", sloupec " + std::to_string(place.Column) + ": text nelze přečíst.");
  }
  if (!parsed.isObject())
    throw EJsonError(source + " nemá tvar dokumentu: nejvyšší hodnota musí být objekt.");

  const QJsonObject root = parsed.object();
  std::vector<TFieldLoss> found;
  const TFieldReader reader(root, std::string(), source, losses ? &found : nullptr);

  TFLDGroups groups;
  const QJsonArray array = reader.Array("groups");
  for (qsizetype g = 0; g < array.size(); ++g) {
    const QJsonObject object = reader.Element(array, "groups", g);
    groups.Add(ReadGroup(reader.Inner(object, reader.ElementPath("groups", g))));
  }

  std::int32_t currentGroup = groups.Count() > 0 ? 0 : -1;
  reader.Int32("currentGroup", currentGroup);
  std::int32_t currentItem = -1;
  if (!reader.Int32("currentItem", currentItem) && currentGroup >= 0 &&
      currentGroup < groups.Count() && groups.Get(currentGroup).Items.Count() > 0)
    currentItem = 0;
  FitPosition(groups, currentGroup, currentItem);

  document.Groups = std::move(groups);
  document.CurrentGroup = currentGroup;
  document.CurrentItem = currentItem;
  if (losses) *losses = std::move(found);
}

}  // namespace folion
