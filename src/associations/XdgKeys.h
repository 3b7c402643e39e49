#pragma once

#include <QString>

namespace folion::xdg {

// The keys of the file-class tree the registry emulates.
enum class TKind { kNone, kClass, kExtension, kIcon, kShell, kVerb, kCommand };

struct TKey {
  TKind Kind = TKind::kNone;
  QString Class;
  QString Verb;
  QString Extension;
};

// kNone for a key outside the tree.
TKey ParseKey(const QString& key);

}  // namespace folion::xdg
