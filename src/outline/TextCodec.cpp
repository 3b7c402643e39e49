#include "TextCodec.h"

#include <array>
#include <limits>

#include "CodePage1250.h"
#include "SearchPattern.h"

namespace folion {
namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

const std::array<char16_t, 256>& ByteTable() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
      t[static_cast<std::size_t>(b)] = Cp1250ToUnicode(static_cast<std::uint8_t>(b));
    return t;
  }();
  return table;
}

bool IsBreak(char16_t c) {
  return c == u'\n' || c == u'\r' || c == kLineSeparator || c == kParagraphSeparator;
}

// One character starting at i: its code point (0xFFFFFFFF for a lone
// surrogate) and its width in UTF-16 units.
char32_t CodePointAt(QStringView text, qsizetype i, qsizetype* width) {
  const char16_t c = text[i].unicode();
  *width = 1;
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
      QChar::isLowSurrogate(text[i + 1].unicode())) {
    *width = 2;
    return QChar::surrogateToUcs4(c, text[i + 1].unicode());
  }
  if (QChar::isSurrogate(c)) return 0xFFFFFFFF;
  return c;
}

std::uint8_t ByteOf(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<std::uint8_t>(codePoint);
  if (codePoint == 0xFFFFFFFF) return '?';
  return UnicodeToCp1250(codePoint);
}

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Every character can be stored as it is; with breaks, the line and
// paragraph separators too, which stand for line breaks.
bool AllStorable(QStringView text, bool breaks) {
  for (qsizetype i = 0; i < text.size();) {
    qsizetype width = 1;
    const char16_t c = text[i].unicode();
    const bool separator = c == kLineSeparator || c == kParagraphSeparator;
    if (!(breaks && separator) && !IsStorable(text, i, &width)) return false;
    i += width;
  }
  return true;
}

}  // namespace

QString BytesToQString(std::string_view bytes) {
  const auto& table = ByteTable();
  QString result(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = result.data();
  for (const char b : bytes) *out++ = QChar(table[static_cast<std::uint8_t>(b)]);
  return result;
}

std::string QStringToBytes(QStringView text, TTextLoss* loss) {
  if (AllStorable(text, false)) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size();) {
      qsizetype width = 1;
      result.push_back(static_cast<char>(ByteOf(CodePointAt(text, i, &width))));
      i += width;
    }
    return result;
  }
  const QString composed = text.toString().normalized(QString::NormalizationForm_C);
  return Utf16ToStored(View(composed), loss);
}

bool IsStorable(QStringView text, qsizetype i, qsizetype* width) {
  const char32_t codePoint = CodePointAt(text, i, width);
  if (codePoint < 0x80) return true;
  if (codePoint == 0xFFFFFFFF || codePoint > 0xFFFF) return false;
  // The table answers '?' both for '?' itself and for what it cannot hold.
  return UnicodeToCp1250(codePoint) != '?';
}

QString StorableText(QStringView text, TTextLoss* loss) {
  QString result = text.toString();
  if (!AllStorable(text, true)) {
    result = result.normalized(QString::NormalizationForm_C);
    // The separators are line breaks, not characters the code page lacks.
    result.replace(QChar(kLineSeparator), QChar(u'\n'));
    result.replace(QChar(kParagraphSeparator), QChar(u'\n'));
    return BytesToQString(Utf16ToStored(View(result), loss));
  }
  result.replace(QChar(kLineSeparator), QChar(u'\n'));
  result.replace(QChar(kParagraphSeparator), QChar(u'\n'));
  return result;
}

QString LostCharactersNote(const TTextLoss& loss) {
  return QStringLiteral("Znaky, které dokument nemůže obsahovat, jsou uloženy jako „?“ (") +
         QString::fromStdString(CountOfCharacters(loss.Count)) + QStringLiteral("): ") +
         QString::fromStdString(DescribeLostCharacters(loss)) +
         (loss.Sample.size() < loss.Count ? QStringLiteral(", …") : QString());
}

std::string PatternText(const QString& typed) {
  return typed.normalized(QString::NormalizationForm_C).toStdString();
}

bool PatternNeverFound(const QString& typed, TSearchOptions options) {
  return PrepareSearchPattern(PatternText(typed), options).State == psNeverFound;
}

QString NeverFoundNote() {
  return QStringLiteral(
      "Nenalezeno – hledaný text obsahuje znaky, které dokument nemůže obsahovat");
}

QString RecordToBoxText(std::string_view bytes, bool* canonical) {
  const auto& table = ByteTable();
  QString result(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = result.data();
  bool allCrLf = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      } else {
        allCrLf = false;
      }
      *out++ = QChar(u'\n');
    } else if (b == '\n') {
      allCrLf = false;
      *out++ = QChar(u'\n');
    } else {
      *out++ = QChar(table[static_cast<std::uint8_t>(b)]);
    }
  }
  result.truncate(out - result.constData());
  if (canonical) *canonical = allCrLf;
  return result;
}

std::string BoxToRecordText(QStringView text) {
  std::string result;
  result.reserve(static_cast<std::size_t>(text.size()) +
                 static_cast<std::size_t>(text.size()) / 16);
  for (qsizetype i = 0; i < text.size();) {
    const char16_t c = text[i].unicode();
    if (IsBreak(c)) {
      result.append("\r\n");
      i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      continue;
    }
    qsizetype width = 1;
    result.push_back(static_cast<char>(ByteOf(CodePointAt(text, i, &width))));
    i += width;
  }
  return result;
}

std::int32_t BoxToRecordOffset(std::string_view record, qsizetype boxPosition) {
  std::size_t i = 0;
  for (qsizetype position = 0; position < boxPosition && i < record.size(); ++position) {
    i += (record[i] == '\r' && i + 1 < record.size() && record[i + 1] == '\n') ? 2 : 1;
  }
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(i < kMax ? i : kMax);
}

qsizetype RecordToBoxOffset(std::string_view record, std::int64_t offset) {
  if (offset <= 0) return 0;
  std::size_t end = static_cast<std::uint64_t>(offset) < record.size()
                        ? static_cast<std::size_t>(offset)
                        : record.size();
  // Inside a CR LF: the position before the break.
  if (end < record.size() && record[end - 1] == '\r' && record[end] == '\n') --end;
  // Every byte is a character but the LF of a CR LF; memchr-based finds
  // keep this cheap on long texts.
  const std::string_view before = record.substr(0, end);
  qsizetype pairs = 0;
  for (std::size_t i = before.find("\r\n"); i != std::string_view::npos;
       i = before.find("\r\n", i + 2)) {
    ++pairs;
  }
  return static_cast<qsizetype>(end) - pairs;
}

}  // namespace folion
