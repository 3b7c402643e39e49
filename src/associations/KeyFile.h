#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace folion {

// A freedesktop key file (desktop entries, mimeapps.list): groups of
// key=value lines. Lines it does not change are written back as they were.
class TKeyFile {
 public:
  bool Load(const QString& fileName);
  // Writes atomically; false when the file cannot be written.
  bool Save(const QString& fileName) const;

  bool HasGroup(const QString& group) const;
  QStringList Keys(const QString& group) const;
  // The raw value, without the string escapes undone.
  std::optional<QString> RawValue(const QString& group, const QString& key) const;
  // A string value with its escapes (\s \n \t \r \\) undone.
  std::optional<QString> Value(const QString& group, const QString& key) const;
  void SetValue(const QString& group, const QString& key, const QString& value);
  void Remove(const QString& group, const QString& key);
  // Drops the group when it holds neither keys nor comments.
  void RemoveGroupIfEmpty(const QString& group);
  // A list value (entries ended by ';').
  QStringList List(const QString& group, const QString& key) const;
  // An empty list removes the key.
  void SetList(const QString& group, const QString& key, const QStringList& list);

  static QString Escape(const QString& value);
  static QString Unescape(const QString& raw);

 private:
  struct TLine {
    QString Text;  // the line as read, for comments and blank lines
    QString Key;   // empty for a line that is not key=value
    QString Value;
  };
  struct TGroup {
    QString Name;  // empty for the lines before the first group
    std::vector<TLine> Lines;
  };
  TGroup* Find(const QString& group);
  const TGroup* Find(const QString& group) const;
  TGroup& FindOrAdd(const QString& group);
  void SetRaw(const QString& group, const QString& key, const QString& raw);

  std::vector<TGroup> groups_;
};

}  // namespace folion
