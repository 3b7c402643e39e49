/*
 * Keeps a text file of "[group]" headers and "key=value" lines in memory, in file order, so that
 * it can be changed and saved without losing comments, blank lines or unknown entries. Load splits
 * the text into groups of lines, the other methods look up or edit these lines, and Save writes
 * them out again. Values stay in escaped form in memory; Value and SetValue convert them, while
 * List and SetList add a second level for semicolons.
 */
#include "KeyFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>

namespace folion {

bool TKeyFile::Load(const QString& fileName) {
  groups_.clear();
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // This unnamed group takes the lines before the first header. Save writes it without a header,
  // and Find does not return it.
  groups_.push_back(TGroup{});
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString text = QString::fromUtf8(lines[i]);
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    // The split leaves an empty piece after the last line break.
    if (i == lines.size() - 1 && text.isEmpty()) break;
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
      groups_.push_back(TGroup{text.mid(1, text.size() - 2), {}});
      continue;
    }
    TLine line{text, {}, {}};
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // "Name = Folion" gives key "Name" and value "Folion", with blanks at the end of the value
    // kept. A line starting with '#', without '=' or with '=' in front has no key and survives
    // only as Text.
    if (!text.startsWith(QLatin1Char('#')) && eq > 0) {
      line.Key = text.left(eq).trimmed();
      line.Value = text.mid(eq + 1);
      // Only the blanks around '=' are dropped.
      while (line.Value.startsWith(QLatin1Char(' '))) line.Value.remove(0, 1);
    }
    groups_.back().Lines.push_back(std::move(line));
  }
  return true;
}

bool TKeyFile::Save(const QString& fileName) const {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray data;
  for (const TGroup& group : groups_) {
    if (!group.Name.isEmpty()) data += '[' + group.Name.toUtf8() + "]\n";
    for (const TLine& line : group.Lines) {
      // Lines without a key go back exactly as read, apart from the line break; a line with a key
      // is rebuilt, so "Name = Folion" becomes "Name=Folion".
      data += (line.Key.isEmpty() ? line.Text : line.Key + QLatin1Char('=') + line.Value).toUtf8();
      data += '\n';
    }
  }
  // QSaveFile replaces the target only on commit, so a failed write leaves the old file in place.
  return file.write(data) == data.size() && file.commit();
}

// If a name occurs twice, the first group is used.
TKeyFile::TGroup* TKeyFile::Find(const QString& group) {
  for (TGroup& g : groups_) {
    if (!g.Name.isEmpty() && g.Name == group) return &g;
  }
  return nullptr;
}

const TKeyFile::TGroup* TKeyFile::Find(const QString& group) const {
  return const_cast<TKeyFile*>(this)->Find(group);
}

// The reference points into groups_ and is good only until groups are added or removed.
TKeyFile::TGroup& TKeyFile::FindOrAdd(const QString& group) {
  if (TGroup* g = Find(group)) return *g;
  // Nothing was loaded, so the unnamed leading group is created first to keep the same layout as
  // after Load.
  if (groups_.empty()) groups_.push_back(TGroup{});
  // Keep a blank line between groups.
  TGroup& last = groups_.back();
  if (!last.Lines.empty()) {
    const TLine& end = last.Lines.back();
    if (!end.Key.isEmpty() || !end.Text.isEmpty()) last.Lines.push_back(TLine{});
  }
  groups_.push_back(TGroup{group, {}});
  return groups_.back();
}

bool TKeyFile::HasGroup(const QString& group) const { return Find(group) != nullptr; }

QStringList TKeyFile::Keys(const QString& group) const {
  QStringList keys;
  if (const TGroup* g = Find(group)) {
    for (const TLine& line : g->Lines) {
      if (!line.Key.isEmpty()) keys.append(line.Key);
    }
  }
  return keys;
}

// Returns the first match, the same line SetRaw would change. Nullopt means that the group or key
// is absent, which differs from a key with an empty value.
std::optional<QString> TKeyFile::RawValue(const QString& group, const QString& key) const {
  const TGroup* g = Find(group);
  if (!g) return std::nullopt;
  for (const TLine& line : g->Lines) {
    if (line.Key == key) return line.Value;
  }
  return std::nullopt;
}

std::optional<QString> TKeyFile::Value(const QString& group, const QString& key) const {
  const auto raw = RawValue(group, key);
  if (!raw) return std::nullopt;
  return Unescape(*raw);
}

void TKeyFile::SetValue(const QString& group, const QString& key, const QString& value) {
  SetRaw(group, key, Escape(value));
}

void TKeyFile::SetRaw(const QString& group, const QString& key, const QString& raw) {
  TGroup& g = FindOrAdd(group);
  for (TLine& line : g.Lines) {
    if (line.Key == key) {
      line.Value = raw;
      return;
    }
  }
  // New keys go after the group's last key, before trailing blank lines.
  auto at = g.Lines.end();
  // Steps back over blank lines only. With A=1, B=2 and a blank line, C lands after B and the
  // blank still separates the next group; a comment at the end stays above the new key.
  while (at != g.Lines.begin() && std::prev(at)->Key.isEmpty() && std::prev(at)->Text.isEmpty())
    --at;
  g.Lines.insert(at, TLine{{}, key, raw});
}

void TKeyFile::Remove(const QString& group, const QString& key) {
  TGroup* g = Find(group);
  if (!g) return;
  // Removes duplicates of the key too; otherwise a second line would become the value that
  // RawValue finds.
  std::erase_if(g->Lines, [&key](const TLine& line) { return line.Key == key; });
}

void TKeyFile::RemoveGroupIfEmpty(const QString& group) {
  const TGroup* g = Find(group);
  if (!g) return;
  // A comment counts as content, so a group that holds one is kept.
  const bool empty = std::all_of(g->Lines.begin(), g->Lines.end(), [](const TLine& line) {
    return line.Key.isEmpty() && line.Text.trimmed().isEmpty();
  });
  // Compares addresses, so another group of the same name is left alone.
  if (empty) std::erase_if(groups_, [g](const TGroup& other) { return &other == g; });
}

// Splits at semicolons, treating "\;" as part of an item, and only then resolves the other
// escapes. The raw text a\;b;c; gives "a;b" and "c". A last item without its semicolon is
// accepted, and empty items are dropped.
QStringList TKeyFile::List(const QString& group, const QString& key) const {
  const auto raw = RawValue(group, key);
  if (!raw) return {};
  QStringList list;
  QString item;
  for (qsizetype i = 0; i < raw->size(); ++i) {
    const QChar c = raw->at(i);
    if (c == QLatin1Char('\\') && i + 1 < raw->size() && raw->at(i + 1) == QLatin1Char(';')) {
      item += QLatin1Char(';');
      ++i;
    } else if (c == QLatin1Char(';')) {
      list.append(Unescape(item));
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.isEmpty()) list.append(Unescape(item));
  list.removeAll(QString());
  return list;
}

void TKeyFile::SetList(const QString& group, const QString& key, const QStringList& list) {
  // An empty list is stored as no key at all, which List also reads as empty.
  if (list.isEmpty()) {
    Remove(group, key);
    return;
  }
  QString raw;
  for (const QString& item : list) {
    // Semicolons are escaped after Escape has run, which would otherwise double the new backslash.
    // "a;b" and "c" become a\;b;c; and go to SetRaw, since SetValue would escape them again.
    raw += Escape(item).replace(QLatin1Char(';'), QStringLiteral("\\;")) + QLatin1Char(';');
  }
  SetRaw(group, key, raw);
}

// Keeps a value on one line and protects what Load would drop. Only a space at the start needs \s:
// two spaces and "a" become \s, a space and "a", and Load stops removing blanks at the backslash.
QString TKeyFile::Escape(const QString& value) {
  QString raw;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    if (c == QLatin1Char('\\'))
      raw += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n'))
      raw += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t'))
      raw += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r'))
      raw += QStringLiteral("\\r");
    else if (c == QLatin1Char(' ') && i == 0)
      raw += QStringLiteral("\\s");
    else
      raw += c;
  }
  return raw;
}

// Works from left to right and consumes pairs, so \\n yields a backslash and the letter n, not a
// line break. An unknown pair such as \x and a lone backslash at the end are kept as they are.
QString TKeyFile::Unescape(const QString& raw) {
  QString value;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw.at(i);
    if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
      value += c;
      continue;
    }
    const QChar next = raw.at(++i);
    if (next == QLatin1Char('s'))
      value += QLatin1Char(' ');
    else if (next == QLatin1Char('n'))
      value += QLatin1Char('\n');
    else if (next == QLatin1Char('t'))
      value += QLatin1Char('\t');
    else if (next == QLatin1Char('r'))
      value += QLatin1Char('\r');
    else if (next == QLatin1Char('\\'))
      value += QLatin1Char('\\');
    else {
      value += c;
      value += next;
    }
  }
  return value;
}

}  // namespace folion
