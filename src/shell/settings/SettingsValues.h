#pragma once

// Reading and writing the stored values of the window's settings.

#include <QSettings>
#include <QString>
#include <optional>
#include <utility>

namespace folion::settings {

// The program's settings store.
QSettings OpenStore();
// The group of a form or toolbar: below the version.
QString GroupOf(const QString& name);

// Readers for the stored encodings. Each gives nullopt for a value that is
// missing or of another type, so the caller keeps what it has.
std::optional<QString> ReadText(const QSettings& s, const QString& key);
std::optional<int> ReadInteger(const QSettings& s, const QString& key);
std::optional<bool> ReadBoolean(const QSettings& s, const QString& key);
QString BooleanText(bool value);

inline void Assign(std::optional<QString> v, QString& target) {
  if (v) target = std::move(*v);
}
template <typename T>
inline void Assign(std::optional<T> v, T& target) {
  if (v) target = *v;
}

}  // namespace folion::settings
