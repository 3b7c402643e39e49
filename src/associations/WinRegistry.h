#pragma once

#include <QString>

#include "Registry.h"

namespace folion {

// The Windows registry's file classes. Keys are written per user, under
// HKEY_CURRENT_USER\Software\Classes, which a user without administrator
// rights may write and which HKEY_CLASSES_ROOT shows in front of the
// machine's classes; reading looks there first and then in
// HKEY_CLASSES_ROOT, as that merged view does. After a change the shell is
// told that associations changed.
//
// Wine's HKEY_CLASSES_ROOT shows the machine's classes only, so that its
// shell would never see a per-user registration: under Wine the keys are
// also written to (and deleted from) HKEY_LOCAL_MACHINE\Software\Classes.
class TWinRegistry final : public TRegistryLayer {
 public:
  TWinRegistry();
  // Everything below HKEY_CURRENT_USER\<userKey> only, for reading and
  // writing alike (tests use a key of their own).
  explicit TWinRegistry(const QString& userKey);
  ~TWinRegistry() override;
  TWinRegistry(const TWinRegistry&) = delete;
  TWinRegistry& operator=(const TWinRegistry&) = delete;

  bool OpenKey(const QString& key, bool canCreate) override;
  bool OpenKeyReadOnly(const QString& key) override;
  QString ReadDefault() override;
  void WriteDefault(const QString& value) override;
  void CloseKey() override;
  bool DeleteKey(const QString& key) override;

  // Whether writes also go to the machine's classes (under Wine).
  bool MirrorsToMachineClasses() const { return mirror_; }

 private:
  QString UserPath(const QString& key) const;

  QString userBase_;         // below HKEY_CURRENT_USER
  bool classesRoot_;         // reads fall back to HKEY_CLASSES_ROOT
  bool mirror_ = false;      // writes go to HKEY_LOCAL_MACHINE\Software\Classes too
  void* current_ = nullptr;  // the open key's HKEY
  QString currentKey_;       // its name below the base, for the mirror
  bool changed_ = false;
};

}  // namespace folion
