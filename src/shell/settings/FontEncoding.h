#pragma once

// The stored encodings of a colour and of a font's pitch, style and size.

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace folion::settings {

// A colour as 0x00BBGGRR, or a system colour with the top bit set; the
// window text colour stands for an invalid QColor (the palette's).
std::optional<QColor> ColorFromVcl(int stored);
int ColorToVcl(const QColor& color);

// "fpDefault", "fpFixed" or "fpVariable".
const char* PitchText(const QFont& font);
bool ApplyPitch(const QString& text, QFont& font);

// A set such as "[fsBold,fsItalic]".
QString StyleText(const QFont& font);
bool ApplyStyle(const QString& text, QFont& font);

// The font's size in points, from its pixel size where it has no point size.
double PointSizeOf(const QFont& font, int pixelsPerInch);

}  // namespace folion::settings
