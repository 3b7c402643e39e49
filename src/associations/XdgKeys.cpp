/*
 * Sorts a backslash-separated key into one kind of tree node by its number of parts and its fixed
 * words; whatever fits no pattern comes back as kNone.
 */
#include "XdgKeys.h"

#include <QStringList>

#include "XdgPlaces.h"

namespace folion::xdg {

TKey ParseKey(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('\\'));
  for (const QString& part : parts) {
    // The empty key splits into one empty part and is rejected here too, so parts[0] is never
    // empty below.
    if (part.isEmpty()) return {};
  }
  if (parts.size() == 1 && parts[0].startsWith(QLatin1Char('.'))) {
    return {TKind::kExtension, {}, {}, parts[0].mid(1)};
  }
  // Nothing lies below an extension.
  if (parts[0].startsWith(QLatin1Char('.'))) return {};
  const QString& cls = parts[0];
  if (parts.size() == 1) return {TKind::kClass, cls, {}, {}};
  if (parts.size() == 2 && SameText(parts[1], QStringLiteral("DefaultIcon")))
    return {TKind::kIcon, cls, {}, {}};
  if (!SameText(parts[1], QStringLiteral("shell"))) return {};
  if (parts.size() == 2) return {TKind::kShell, cls, {}, {}};
  if (parts.size() == 3) return {TKind::kVerb, cls, parts[2], {}};
  if (parts.size() == 4 && SameText(parts[3], QStringLiteral("command"))) {
    return {TKind::kCommand, cls, parts[2], {}};
  }
  return {};
}

}  // namespace folion::xdg
