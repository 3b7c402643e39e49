#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace folion {

// A freedesktop key file (desktop entries, mimeapps.list), read and written
// by GLib's GKeyFile, as the desktop's own programs read them. Comments and
// the lines it does not change are written back as they were.
class TKeyFile {
 public:
  TKeyFile();
  TKeyFile(const TKeyFile& other);
  TKeyFile& operator=(const TKeyFile& other);
  TKeyFile(TKeyFile&& other) noexcept;
  TKeyFile& operator=(TKeyFile&& other) noexcept;
  ~TKeyFile();

  // False, and an empty file, when the file cannot be read or is no key file.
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
  // Drops the group when it holds neither keys nor a comment.
  void RemoveGroupIfEmpty(const QString& group);
  // A list value (entries ended by ';').
  QStringList List(const QString& group, const QString& key) const;
  // An empty list removes the key.
  void SetList(const QString& group, const QString& key, const QStringList& list);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace folion
