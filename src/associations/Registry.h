#pragma once

#include <QString>
#include <stdexcept>

namespace folion {

// "Failed to set data for '%s'" and the layer's other failures.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file-class tree of the desktop, as a tree of keys below one root, each
// with a default text value. Paths are relative to the root, parts separated by
// a backslash; key names match without regard to letter case. One key is open
// at a time. TXdgRegistry implements it over the freedesktop MIME and
// desktop-entry files; the Windows registry's HKEY_CLASSES_ROOT fits the same
// operations, and the tests keep a tree in memory.
class TRegistryLayer {
 public:
  virtual ~TRegistryLayer() = default;

  // Opens the key; with canCreate also creates it and the missing keys on its
  // path. False when it neither opens nor can be created.
  virtual bool OpenKey(const QString& key, bool canCreate) = 0;
  // Opens an existing key for reading only; false when it is missing.
  virtual bool OpenKeyReadOnly(const QString& key) = 0;
  // The open key's default value; a missing value reads as the empty text.
  virtual QString ReadDefault() = 0;
  // Stores the open key's default value; a failure raises ERegistryException.
  virtual void WriteDefault(const QString& value) = 0;
  virtual void CloseKey() = 0;
  // Deletes the key with every key below it; false when it could not.
  virtual bool DeleteKey(const QString& key) = 0;
};

}  // namespace folion
