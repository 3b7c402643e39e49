#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>

#include "SearchFolding.h"
#include "TextBoundary.h"

namespace folion {

// Names and texts are Windows-1250 bytes; the controls show them through the
// core's lossless table. A text box holds one character per line break
// (QChar::ParagraphSeparator inside the document, '\n' in plain strings),
// where a record holds CR LF, or a lone CR or LF as some files have.

QString BytesToQString(std::string_view bytes);
// Text typed, pasted or dropped as bytes, by the rules of TextBoundary.h
// after Qt's own canonical composition (NFC): nearest forms, '?' for what
// the code page cannot hold (a surrogate pair one '?'). loss (optional)
// receives what was lost.
std::string QStringToBytes(QStringView text, TTextLoss* loss = nullptr);

// True when the character at i (a surrogate pair counts from its first half)
// can be stored as it is; width receives the number of UTF-16 units it takes.
bool IsStorable(QStringView text, qsizetype i, qsizetype* width);
// text as a record would hold it, by the same rules as QStringToBytes; a line
// or paragraph separator becomes '\n' so that it stays a line break.
QString StorableText(QStringView text, TTextLoss* loss = nullptr);

// The status bar's note of what a change could not store: the count and the
// first few characters with their codes; short, for the bar itself, without
// the codes.
QString LostCharactersNote(const TTextLoss& loss);
QString LostCharactersShortNote(const TTextLoss& loss);

// A typed search pattern as UTF-8 for PrepareSearchPattern, composed (NFC).
std::string PatternText(const QString& typed);
// The typed pattern holds a character no document can contain.
bool PatternNeverFound(const QString& typed, TSearchOptions options);
// What the find bar and the results panel say then.
QString NeverFoundNote();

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

// Carried by the controls' CharactersLost signals.
Q_DECLARE_METATYPE(folion::TTextLoss)
