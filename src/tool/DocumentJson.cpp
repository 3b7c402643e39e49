#include "DocumentJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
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
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of room
  // and its error code needs no test.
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

// Builds the outline from the checker's events, in one pass. The first
// value that does not fit the shape is remembered and the rest ignored; the
// checker goes on to the end, since a fault of the syntax anywhere is the
// one to report.
class TDocumentBuilder final : public TJsonEvents {
 public:
  TDocumentBuilder(const std::string& source, std::vector<TFieldLoss>* losses,
                   const std::function<void(std::size_t)>& passed)
      : source_(source), losses_(losses), passed_(passed) {}

  void Passed(std::size_t offset) override {
    if (passed_) passed_(offset);
  }

  void BeginObject() override {
    if (Skipping(+1)) return;
    switch (Place()) {
      case TPlace::plTop:
        frames_.push_back({TFrame::frRoot, {}, 0});
        return;
      case TPlace::plGroupsElement:
        group_ = std::make_unique<TFLDGroup>();
        frames_.push_back({TFrame::frGroup, ElementPath(), 0});
        return;
      case TPlace::plPagesElement:
        page_ = std::make_unique<TFLDItem>();
        frames_.push_back({TFrame::frPage, ElementPath(), 0});
        return;
      case TPlace::plField:
        return Field(TValue::vaObject);
    }
  }

  void EndObject() override {
    if (Skipping(-1)) return;
    const TFrame frame = frames_.back().Kind;
    frames_.pop_back();
    if (frame == TFrame::frGroup) groups_.Add(std::move(group_));
    if (frame == TFrame::frPage) group_->Items.Add(std::move(page_));
    Counted();
  }

  void BeginArray() override {
    if (Skipping(+1)) return;
    if (Place() != TPlace::plField) return Misplaced();
    Field(TValue::vaArray);
  }

  void EndArray() override {
    if (Skipping(-1)) return;
    frames_.pop_back();
    Counted();
  }

  void Key(std::string&& key) override {
    if (skip_ == 0 && fault_.empty()) key_ = std::move(key);
  }

  void String(std::string&& value, bool loneSurrogates) override {
    if (Scalar()) return;
    std::string* field = nullptr;
    bool text = false;
    if (Is(TFrame::frGroup, "name")) field = &group_->Name;
    if (Is(TFrame::frGroup, "text")) field = &group_->Text, text = true;
    if (Is(TFrame::frPage, "name")) field = &page_->Name;
    if (Is(TFrame::frPage, "text")) field = &page_->Text, text = true;
    if (field == nullptr) return Field(TValue::vaString);
    TTextLoss loss;
    *field =
        loneSurrogates ? Utf16ToStored(WithSurrogates(value), &loss) : Utf8ToStored(value, &loss);
    if (text) *field = NormalizeLineBreaks(*field);
    if (!loss.Empty() && losses_ != nullptr) losses_->push_back({FieldPath(), std::move(loss)});
  }

  void Number(std::string_view number) override {
    if (Scalar()) return;
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    std::int32_t* field = nullptr;
    if (Is(TFrame::frRoot, "currentGroup")) field = &currentGroup_.emplace();
    if (Is(TFrame::frRoot, "currentItem")) field = &currentItem_.emplace();
    if (Is(TFrame::frGroup, "selStart")) field = &group_->SelStart;
    if (Is(TFrame::frGroup, "selLength")) field = &group_->SelLength;
    if (Is(TFrame::frPage, "selStart")) field = &page_->SelStart;
    if (Is(TFrame::frPage, "selLength")) field = &page_->SelLength;
    if (Is(TFrame::frGroup, "tag")) {
      group_->Tag = static_cast<std::uint8_t>(Integer(value, 0, 255));
      return;
    }
    if (field == nullptr) return Field(TValue::vaNumber);
    *field = static_cast<std::int32_t>(Integer(value, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
  }

  void Boolean(bool value) override {
    if (Scalar()) return;
    if (Is(TFrame::frGroup, "expanded")) {
      group_->Expanded = value;
      return;
    }
    Field(TValue::vaOther);
  }

  void Null() override {
    if (!Scalar()) Field(TValue::vaOther);
  }

  // The outline read and its position, as the JSON gives it; or the fault
  // of its shape.
  TOutlineContent Take() {
    if (!fault_.empty()) throw EJsonError(fault_);
    TOutlineContent content;
    content.CurrentGroup = currentGroup_.value_or(groups_.Count() > 0 ? 0 : -1);
    const std::int32_t group = content.CurrentGroup;
    if (currentItem_) {
      content.CurrentItem = *currentItem_;
    } else if (group >= 0 && group < groups_.Count() && groups_.Get(group).Items.Count() > 0) {
      content.CurrentItem = 0;
    }
    content.Groups = std::move(groups_);
    return content;
  }

 private:
  enum class TFrame : std::uint8_t { frRoot, frGroups, frGroup, frPages, frPage };
  struct TLevel {
    TFrame Kind;
    std::string Path;    // of an object; of an array, the path of its key
    std::int32_t Count;  // an array's elements so far
  };
  enum class TPlace : std::uint8_t { plTop, plGroupsElement, plPagesElement, plField };
  enum class TValue : std::uint8_t { vaObject, vaArray, vaString, vaNumber, vaOther };

  TPlace Place() const {
    if (frames_.empty()) return TPlace::plTop;
    if (frames_.back().Kind == TFrame::frGroups) return TPlace::plGroupsElement;
    if (frames_.back().Kind == TFrame::frPages) return TPlace::plPagesElement;
    return TPlace::plField;
  }

  // Inside a value nobody reads, or after the first fault: only the depth
  // is followed.
  bool Skipping(int step) {
    if (!fault_.empty()) return true;
    if (skip_ == 0) return false;
    skip_ += step;
    if (skip_ == 0) Counted();
    return true;
  }

  // A string, number, true, false or null: true when nothing is to be done.
  bool Scalar() {
    if (Skipping(0)) return true;
    if (Place() == TPlace::plTop) {
      Misplaced();
      return true;
    }
    if (Place() != TPlace::plField) {
      Misplaced();
      return true;
    }
    return false;
  }

  bool Is(TFrame frame, const char* key) const {
    return frames_.back().Kind == frame && key_ == key;
  }

  // A value that is neither of the fields above: it must not be one of the
  // known keys, which take other types.
  void Field(TValue value) {
    const TFrame frame = frames_.back().Kind;
    const bool known = (frame == TFrame::frRoot &&
                        (key_ == "groups" || key_ == "currentGroup" || key_ == "currentItem")) ||
                       (frame == TFrame::frGroup &&
                        (key_ == "name" || key_ == "expanded" || key_ == "tag" || key_ == "text" ||
                         key_ == "selStart" || key_ == "selLength" || key_ == "pages")) ||
                       (frame == TFrame::frPage && (key_ == "name" || key_ == "text" ||
                                                    key_ == "selStart" || key_ == "selLength"));
    const bool list = (frame == TFrame::frRoot && key_ == "groups") ||
                      (frame == TFrame::frGroup && key_ == "pages");
    if (list && value == TValue::vaArray) {
      frames_.push_back(
          {frame == TFrame::frRoot ? TFrame::frGroups : TFrame::frPages, FieldPath(), 0});
      return;
    }
    if (!known) {
      if (value == TValue::vaObject || value == TValue::vaArray) skip_ = 1;
      return;
    }
    if (list) return Fail(FieldPath(), "musí být pole");
    if (key_ == "name" || key_ == "text") return Fail(FieldPath(), "musí být řetězec");
    if (key_ == "expanded") return Fail(FieldPath(), "musí být true nebo false");
    if (key_ == "tag") return Fail(FieldPath(), IntegerRule(0, 255));
    Fail(FieldPath(), IntegerRule(std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()));
  }

  // A value where an array's element must be an object, or at the top.
  void Misplaced() {
    if (frames_.empty()) {
      fault_ = source_ + " nemá tvar dokumentu: nejvyšší hodnota musí být objekt.";
      return;
    }
    Fail(ElementPath(), "musí být objekt");
  }

  // One more element of the array the value just read was in.
  void Counted() {
    if (!frames_.empty() &&
        (frames_.back().Kind == TFrame::frGroups || frames_.back().Kind == TFrame::frPages))
      ++frames_.back().Count;
  }

  std::int64_t Integer(double value, std::int64_t low, std::int64_t high) {
    if (std::trunc(value) != value || value < static_cast<double>(low) ||
        value > static_cast<double>(high)) {
      Fail(FieldPath(), IntegerRule(low, high));
      return 0;
    }
    return static_cast<std::int64_t>(value);
  }

  static std::string IntegerRule(std::int64_t low, std::int64_t high) {
    return "musí být celé číslo od " + std::to_string(low) + " do " + std::to_string(high);
  }

  std::string FieldPath() const {
    const std::string& path = frames_.back().Path;
    return path.empty() ? key_ : path + "." + key_;
  }

  std::string ElementPath() const {
    return frames_.back().Path + "[" + std::to_string(frames_.back().Count) + "]";
  }

  void Fail(const std::string& where, const std::string& rule) {
    if (fault_.empty()) fault_ = source_ + " nemá tvar dokumentu: \"" + where + "\" " + rule + ".";
  }

  // UTF-8 whose lone surrogates are in their three-byte form, as UTF-16.
  static std::u16string WithSurrogates(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      std::uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
      for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
      i += length;
      if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(code);
      }
    }
    return out;
  }

  const std::string& source_;
  std::vector<TFieldLoss>* losses_;
  const std::function<void(std::size_t)>& passed_;
  std::vector<TLevel> frames_;
  int skip_ = 0;
  std::string key_;
  std::string fault_;
  TFLDGroups groups_;
  std::unique_ptr<TFLDGroup> group_;
  std::unique_ptr<TFLDItem> page_;
  std::optional<std::int32_t> currentGroup_;
  std::optional<std::int32_t> currentItem_;
};

}  // namespace

// Copies runs of ordinary bytes in one go and stops only at those that need an escape. For a"b the
// run "a" is copied at i = 1, the escaped quote follows, plain becomes 2, and the last append
// brings "b". Bytes from 0x80 up pass through unchecked, so the caller must hand in valid UTF-8.
void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + utf8.size() + 2);
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Where char is signed, a UTF-8 byte would be negative and pass for a control character
    // without this cast.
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
  // The exact size first: a text lives on in the document, at its capacity.
  std::size_t size = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (text[i] == '\r' || text[i] == '\n') {
      ++size;
    }
  }
  std::string result;
  result.reserve(size);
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

void TDocumentJsonWriter::OpenRecord(std::int32_t& count, std::string_view separator,
                                     const TRecord& record) {
  if (count++ > 0) out_ += separator;
  out_ += "{\"name\":";
  AppendTextString(out_, record.Name);
  out_ += ',';
}

void TDocumentJsonWriter::Group(const TRecord& record, bool expanded, std::uint8_t tag) {
  OpenRecord(groups_, "]},", record);
  pages_ = 0;
  out_ += "\"expanded\":";
  out_ += expanded ? "true" : "false";
  out_ += ",\"tag\":";
  AppendInteger(out_, tag);
  out_ += ',';
  AppendRecordTail(out_, record.Text, record.SelStart, record.SelLength);
  out_ += ",\"pages\":[";
  FlushIfLarge();
}

void TDocumentJsonWriter::Page(const TRecord& record) {
  OpenRecord(pages_, ",", record);
  AppendRecordTail(out_, record.Text, record.SelStart, record.SelLength);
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
    writer.Group({.Name = group.Name,
                  .Text = group.Text,
                  .SelStart = group.SelStart,
                  .SelLength = group.SelLength},
                 group.Expanded, group.Tag);
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& page = group.Items.Get(i);
      writer.Page({.Name = page.Name,
                   .Text = page.Text,
                   .SelStart = page.SelStart,
                   .SelLength = page.SelLength});
    }
  }
  writer.Finish();
}

void ReadDocumentJson(std::string_view json, const std::string& source, TAppDocument& document,
                      std::vector<TFieldLoss>* losses,
                      const std::function<void(std::size_t)>& passed) {
  std::vector<TFieldLoss> found;
  TDocumentBuilder builder(source, losses ? &found : nullptr, passed);
  const std::string fault = JsonSyntaxFault(json, &builder);
  if (!fault.empty()) throw EJsonError(source + " není platný JSON: " + fault + ".");
  TOutlineContent content = builder.Take();
  FitPosition(content);
  document.Groups = std::move(content.Groups);
  document.CurrentGroup = content.CurrentGroup;
  document.CurrentItem = content.CurrentItem;
  if (losses) *losses = std::move(found);
}

}  // namespace folion
