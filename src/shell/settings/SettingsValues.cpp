/*
 * Converts stored settings to typed optionals, so that callers can tell a missing or unusable
 * value from a real one. Numbers are accepted as text too, because a settings file hands back
 * strings where the registry keeps integers.
 */
#include "SettingsValues.h"

#include <QVariant>
#include <cstdint>

#include "FormSettings.h"
#include "PlatformStore.h"

namespace folion::settings {

QSettings OpenStore() { return OpenSettingsStore(); }

QString GroupOf(const QString& name) { return QString::fromLatin1(kSoftwareVersion) + u'/' + name; }

std::optional<QString> ReadText(const QSettings& s, const QString& key) {
  const QVariant v = s.value(key);
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

// Text is trimmed and must be a number as a whole: " 160 " gives 160, "160px" nothing.
std::optional<int> ReadInteger(const QSettings& s, const QString& key) {
  const QVariant v = s.value(key);
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  int result = 0;
  if (v.typeId() == QMetaType::QString) {
    result = v.toString().trimmed().toInt(&ok);
  } else if (v.canConvert<qlonglong>()) {
    const qlonglong wide = v.toLongLong(&ok);
    // Checked before narrowing: 3000000000 is refused instead of wrapping to -1294967296.
    ok = ok && wide >= INT32_MIN && wide <= INT32_MAX;
    result = static_cast<int>(wide);
  }
  if (!ok) return std::nullopt;
  return result;
}

std::optional<bool> ReadBoolean(const QSettings& s, const QString& key) {
  const std::optional<QString> text = ReadText(s, key);
  if (!text) return std::nullopt;
  if (text->compare(u"True", Qt::CaseInsensitive) == 0) return true;
  if (text->compare(u"False", Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace folion::settings
