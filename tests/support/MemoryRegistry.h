#pragma once

#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "Registry.h"

namespace folion {

// A registry tree held in memory, with fault injection for the tests.
class TMemoryRegistry final : public TRegistryLayer {
 public:
  TMemoryRegistry();
  ~TMemoryRegistry() override;

  bool OpenKey(const QString& key, bool canCreate) override;
  bool OpenKeyReadOnly(const QString& key) override;
  QString ReadDefault() override;
  void WriteDefault(const QString& value) override;
  void CloseKey() override;
  bool DeleteKey(const QString& key) override;

  // Inspection and fault injection for tests.
  bool KeyExists(const QString& key) const;
  // The default value, or nullopt when the key or its value is missing.
  std::optional<QString> Value(const QString& key) const;
  // Every key path below the root, in sorted lower-case form.
  QStringList Keys() const;
  // Keys that cannot be opened or created, and keys whose value cannot be written.
  void DenyKey(const QString& key) { denied_.insert(key.toLower()); }
  void DenyWrite(const QString& key) { writeDenied_.insert(key.toLower()); }

 private:
  struct TNode;
  TNode* Find(const QString& key) const;

  std::unique_ptr<TNode> root_;
  TNode* current_ = nullptr;
  QString currentPath_;
  bool readOnly_ = false;
  QSet<QString> denied_;
  QSet<QString> writeDenied_;
};

}  // namespace folion
