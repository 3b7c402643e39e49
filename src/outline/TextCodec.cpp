#include "TextCodec.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "CodePage1250.h"
#include "SearchPattern.h"

namespace folion {
namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;

// Filled on the first call and kept for the life of the program. Index it with an unsigned byte: a
// plain char may be signed, and bytes from 0x80 up would then become negative.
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
  // i must lie inside the text. Only the look at the second half of a pair is bounds-checked, so a
  // high surrogate at the very end counts as a lone one.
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
  // The marker for a lone surrogate is no code point, so it is answered here and never reaches the
  // code page lookup.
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

// Characters of combining class 0 that still compose with the one before
// them (Hangul vowels and trailing consonants, and these), so that a text
// must not be cut in front of them.
constexpr char32_t kComposingStarters[] = {
    0x09BE,  0x09D7,  0x0B3E,  0x0B56,  0x0B57,  0x0BBE,  0x0BD7,  0x0CC2,
    0x0CD5,  0x0CD6,  0x0D3E,  0x0D57,  0x0DCF,  0x0DDF,  0x102E,  0x1B35,
    0x11127, 0x1133E, 0x11357, 0x114B0, 0x114BA, 0x114BD, 0x115AF, 0x11930,
};

// Whether canonical composition may treat the text before i and from i on
// apart: nothing from i on composes with or moves before what precedes it.
bool CutsCleanlyBefore(QStringView text, qsizetype i) {
  const char16_t c = text[i].unicode();
  if (c < 0x80) return true;
  if (QChar::isLowSurrogate(c)) return false;
  qsizetype width = 1;
  const char32_t code = CodePointAt(text, i, &width);
  if (code == 0xFFFFFFFF) return true;
  if (QChar::combiningClass(code) != 0) return false;
  if ((code >= 0x1161 && code <= 0x1175) || (code >= 0x11A8 && code <= 0x11C2)) return false;
  return std::find(std::begin(kComposingStarters), std::end(kComposingStarters), code) ==
         std::end(kComposingStarters);
}

// The core composes this piece as NFC would, as far as storing goes: it
// holds no combining mark outside U+0300..U+036F and nothing else that
// composes with the character before it.
bool CoreComposes(QStringView piece) {
  for (qsizetype i = 0; i < piece.size(); ++i) {
    const char16_t c = piece[i].unicode();
    if (c < 0x0370 || QChar::isSurrogate(c)) continue;
    if (!CutsCleanlyBefore(piece, i)) return false;
  }
  return true;
}

// Canonical composition (NFC): Qt's where the core's tables do not reach, a
// piece at a time, as Qt inserts each decomposition into the whole string,
// which costs the square of the length in a long text.
QString Composed(QStringView text) {
  constexpr qsizetype kPiece = 256;
  QString result;
  result.reserve(text.size());
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = std::min(start + kPiece, text.size());
    while (end < text.size() && !CutsCleanlyBefore(text, end)) ++end;
    const QStringView piece = text.mid(start, end - start);
    if (CoreComposes(piece)) {
      result += piece;
    } else {
      result += piece.toString().normalized(QString::NormalizationForm_C);
    }
    start = end;
  }
  return result;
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
  return Utf16ToStored(View(Composed(text)), loss);
}

bool IsStorable(QStringView text, qsizetype i, qsizetype* width) {
  const char32_t codePoint = CodePointAt(text, i, width);
  // A typed '?' is accepted here, so a '?' answer further down can only mean that the character
  // has no byte.
  if (codePoint < 0x80) return true;
  if (codePoint == 0xFFFFFFFF || codePoint > 0xFFFF) return false;
  // The table answers '?' both for '?' itself and for what it cannot hold.
  return UnicodeToCp1250(codePoint) != '?';
}

QString StorableText(QStringView text, TTextLoss* loss) {
  if (!AllStorable(text, true)) {
    QString result = Composed(text);
    // The separators are line breaks, not characters the code page lacks.
    result.replace(QChar(kLineSeparator), QChar(u'\n'));
    result.replace(QChar(kParagraphSeparator), QChar(u'\n'));
    return BytesToQString(Utf16ToStored(View(result), loss));
  }
  QString result = text.toString();
  result.replace(QChar(kLineSeparator), QChar(u'\n'));
  result.replace(QChar(kParagraphSeparator), QChar(u'\n'));
  return result;
}

QString LostCharactersNote(const TTextLoss& loss) {
  return QStringLiteral("Znaky, které dokument nemůže obsahovat, jsou uloženy jako „?“ (") +
         QString::fromStdString(CountOfCharacters(loss.Count)) + QStringLiteral("): ") +
         QString::fromStdString(DescribeLostCharacters(loss)) +
         (loss.More ? QStringLiteral(", …") : QString());
}

QString LostCharactersShortNote(const TTextLoss& loss) {
  return QStringLiteral("Nelze uložit ") + QString::fromStdString(CountOfCharacters(loss.Count)) +
         (loss.Count == 1 ? QStringLiteral(", místo něj je „?“: ")
                          : QStringLiteral(", místo nich je „?“: ")) +
         QString::fromStdString(DescribeLostCharacters(loss, false)) +
         (loss.More ? QStringLiteral(" …") : QString());
}

std::string PatternText(const QString& typed) { return Composed(typed).toStdString(); }

bool PatternNeverFound(const QString& typed, TSearchOptions options) {
  return PrepareSearchPattern(PatternText(typed), options).State == psNeverFound;
}

QString NeverFoundNote() {
  return QStringLiteral(
      "Nenalezeno – hledaný text obsahuje znaky, které dokument nemůže obsahovat");
}

QString RecordToBoxText(std::string_view bytes, bool* canonical) {
  const auto& table = ByteTable();
  // Sized for a text without CR LF, the longest case, and cut to what was written at the end:
  // "a\r\nb" takes 4 and keeps 3.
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
  // The extra sixteenth is room for the second byte of each break; a text with more breaks merely
  // reallocates.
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

// Steps through the record one box position at a time. In "ab\r\ncd" position 3 moves i over 1 and
// 2 to 4, the byte of 'c'.
std::int32_t BoxToRecordOffset(std::string_view record, qsizetype boxPosition) {
  std::size_t i = 0;
  for (qsizetype position = 0; position < boxPosition && i < record.size(); ++position) {
    i += (record[i] == '\r' && i + 1 < record.size() && record[i + 1] == '\n') ? 2 : 1;
  }
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(i < kMax ? i : kMax);
}

// Counts bytes and takes off one for each CR LF before the offset. In "ab\r\ncd" offset 4 has one
// pair before it and gives 3; offset 3 lies inside the pair and gives 2.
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
