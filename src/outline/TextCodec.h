#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>

namespace folion {

// Names and texts are Windows-1250 bytes; the controls show them through the
// core's lossless table. A text box holds one character per line break
// (QChar::ParagraphSeparator inside the document, '\n' in plain strings),
// where a record holds CR LF, or a lone CR or LF as some files have.

QString BytesToQString(std::string_view bytes);
// Characters the code page cannot hold become '?', a surrogate pair one '?'.
std::string QStringToBytes(QStringView text);

// True when the character at i (a surrogate pair counts from its first half)
// can be stored; width receives the number of UTF-16 units it takes.
bool IsStorable(QStringView text, qsizetype i, qsizetype* width);
// text with every character that cannot be stored replaced by '?'; a line or
// paragraph separator becomes '\n' so that it stays a line break.
QString StorableText(QStringView text);

// A record's text as the box shows it: every line break becomes '\n'.
// canonical (optional) tells whether every break was CR LF, so that box
// positions and byte offsets differ only by the number of breaks before.
QString RecordToBoxText(std::string_view bytes, bool* canonical = nullptr);
// The box's text back as a record: every break (paragraph separator, line
// separator, '\n', CR LF or a lone CR) becomes CR LF.
std::string BoxToRecordText(QStringView text);

// Offsets between a record and the box showing it. A break in the record is
// one box position whatever its bytes; an offset inside CR LF counts as the
// position before the break; offsets are clamped to the text.
std::int32_t BoxToRecordOffset(std::string_view record, qsizetype boxPosition);
qsizetype RecordToBoxOffset(std::string_view record, std::int64_t offset);

}  // namespace folion
