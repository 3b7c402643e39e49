/*
 * Converts a font's colour, pitch, style and size between Qt's types and the stored numbers and
 * texts. The functions come mostly in pairs, one reading and one writing, and keep no state.
 * Readers report a value they don't know, by nullopt or false, and leave the caller's font
 * untouched in that case.
 */
#include "FontEncoding.h"

#include <iterator>

namespace folion::settings {

namespace {

// VCL colour values: 0x00BBGGRR, or a system colour with the top bit set.
constexpr quint32 kSystemColorBit = 0x80000000u;
constexpr quint32 kClWindowText = kSystemColorBit | 8u;  // COLOR_WINDOWTEXT
constexpr quint32 kClDefault = 0x20000000u;

// The members of a VCL font style set, in the set's order.
constexpr const char* kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr std::size_t kStyleCount = std::size(kStyleNames);

// The index is a position in kStyleNames; this switch, SetStyle and the table must keep the same
// order.
bool HasStyle(const QFont& font, std::size_t style) {
  switch (style) {
    case 0:
      return font.bold();
    case 1:
      return font.italic();
    case 2:
      return font.underline();
    default:
      return font.strikeOut();
  }
}

void SetStyle(QFont& font, std::size_t style, bool on) {
  switch (style) {
    case 0:
      font.setBold(on);
      break;
    case 1:
      font.setItalic(on);
      break;
    case 2:
      font.setUnderline(on);
      break;
    default:
      font.setStrikeOut(on);
      break;
  }
}

}  // namespace

// Nullopt means a refused value, while an invalid QColor is a proper answer: no colour of its own.
// Red sits in the lowest byte, so 0x00FF8000 gives red 0, green 128, blue 255.
std::optional<QColor> ColorFromVcl(int stored) {
  const auto value = static_cast<quint32>(stored);
  if (value == kClWindowText || value == kClDefault) return QColor();
  if ((value & 0xFF000000u) != 0) return std::nullopt;  // other system or palette colours
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

int ColorToVcl(const QColor& color) {
  if (!color.isValid()) return static_cast<int>(kClWindowText);
  const QColor rgb = color.toRgb();
  return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

// The resolve mask tells whether the pitch was ever set explicitly, which fixedPitch() alone
// cannot.
const char* PitchText(const QFont& font) {
  if (!(font.resolveMask() & QFont::FixedPitchResolved)) return "fpDefault";
  return font.fixedPitch() ? "fpFixed" : "fpVariable";
}

bool ApplyPitch(const QString& text, QFont& font) {
  if (text == u"fpDefault") {
    font.setFixedPitch(false);
    // Must follow setFixedPitch, which sets this very bit; with the bit left on, PitchText would
    // answer "fpVariable".
    font.setResolveMask(font.resolveMask() & ~uint(QFont::FixedPitchResolved));
    return true;
  }
  if (text == u"fpFixed") {
    font.setFixedPitch(true);
    // The current strategy is passed along because the default argument would reset it.
    font.setStyleHint(QFont::Monospace, font.styleStrategy());
    return true;
  }
  if (text == u"fpVariable") {
    font.setFixedPitch(false);
    return true;
  }
  return false;
}

QString StyleText(const QFont& font) {
  QStringList names;
  for (std::size_t i = 0; i < kStyleCount; ++i) {
    if (HasStyle(font, i)) names << QString::fromLatin1(kStyleNames[i]);
  }
  return u'[' + names.join(u',') + u']';
}

// "[fsBold,fsItalic]"; the whole value is refused when any part is unknown.
bool ApplyStyle(const QString& text, QFont& font) {
  const QString t = text.trimmed();
  if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
  bool on[kStyleCount] = {};
  const QString inner = t.mid(1, t.size() - 2).trimmed();
  if (!inner.isEmpty()) {
    for (const QString& part : inner.split(u',')) {
      const QString name = part.trimmed();
      bool known = false;
      for (std::size_t i = 0; i < kStyleCount; ++i) {
        if (name.compare(QLatin1String(kStyleNames[i]), Qt::CaseInsensitive) == 0) {
          on[i] = known = true;
        }
      }
      if (!known) return false;
    }
  }
  // Reached only when all parts were known. Styles not named are switched off, so "[]" clears all
  // four.
  for (std::size_t i = 0; i < kStyleCount; ++i) SetStyle(font, i, on[i]);
  return true;
}

double PointSizeOf(const QFont& font, int pixelsPerInch) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  // A font sized in pixels reports no point size: 16 px at 96 per inch are 16 * 72 / 96 = 12
  // points.
  if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / pixelsPerInch;
  return 0;
}

}  // namespace folion::settings
