#include "MemoryRegistry.h"

#include <QStringList>
#include <functional>

namespace folion {

struct TMemoryRegistry::TNode {
  QString Name;
  std::optional<QString> Value;
  std::map<QString, std::unique_ptr<TNode>> Children;  // by lower-case name
};

namespace {

// The parts of a key path; nullopt when a part is empty.
std::optional<QStringList> SplitPath(const QString& key) {
  if (key.isEmpty()) return QStringList();
  QStringList parts = key.split(QLatin1Char('\\'));
  for (const QString& part : parts) {
    if (part.isEmpty()) return std::nullopt;
  }
  return parts;
}

QString FailedToSetData() { return QStringLiteral("Failed to set data for '%1'").arg(QString()); }

}  // namespace

TMemoryRegistry::TMemoryRegistry() : root_(std::make_unique<TNode>()) {}

TMemoryRegistry::~TMemoryRegistry() = default;

TMemoryRegistry::TNode* TMemoryRegistry::Find(const QString& key) const {
  const auto parts = SplitPath(key);
  if (!parts) return nullptr;
  TNode* node = root_.get();
  for (const QString& part : *parts) {
    auto it = node->Children.find(part.toLower());
    if (it == node->Children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

bool TMemoryRegistry::OpenKey(const QString& key, bool canCreate) {
  CloseKey();
  if (denied_.contains(key.toLower())) return false;
  const auto parts = SplitPath(key);
  if (!parts) return false;
  TNode* node = root_.get();
  for (const QString& part : *parts) {
    auto it = node->Children.find(part.toLower());
    if (it == node->Children.end()) {
      if (!canCreate) return false;
      auto child = std::make_unique<TNode>();
      child->Name = part;
      it = node->Children.emplace(part.toLower(), std::move(child)).first;
    }
    node = it->second.get();
  }
  current_ = node;
  currentPath_ = key.toLower();
  readOnly_ = false;
  return true;
}

bool TMemoryRegistry::OpenKeyReadOnly(const QString& key) {
  CloseKey();
  if (denied_.contains(key.toLower())) return false;
  current_ = Find(key);
  if (!current_) return false;
  currentPath_ = key.toLower();
  readOnly_ = true;
  return true;
}

QString TMemoryRegistry::ReadDefault() {
  if (!current_ || !current_->Value) return QString();
  return *current_->Value;
}

void TMemoryRegistry::WriteDefault(const QString& value) {
  if (!current_ || readOnly_ || writeDenied_.contains(currentPath_)) {
    throw ERegistryException(FailedToSetData().toStdString());
  }
  current_->Value = value;
}

void TMemoryRegistry::CloseKey() {
  current_ = nullptr;
  currentPath_.clear();
  readOnly_ = false;
}

bool TMemoryRegistry::DeleteKey(const QString& key) {
  CloseKey();
  const auto parts = SplitPath(key);
  if (!parts || parts->isEmpty() || denied_.contains(key.toLower())) return false;
  TNode* parent = Find(parts->mid(0, parts->size() - 1).join(QLatin1Char('\\')));
  if (!parent) return false;
  return parent->Children.erase(parts->last().toLower()) > 0;
}

bool TMemoryRegistry::KeyExists(const QString& key) const { return Find(key) != nullptr; }

std::optional<QString> TMemoryRegistry::Value(const QString& key) const {
  const TNode* node = Find(key);
  if (!node) return std::nullopt;
  return node->Value;
}

QStringList TMemoryRegistry::Keys() const {
  QStringList keys;
  std::function<void(const TNode&, const QString&)> walk = [&](const TNode& node,
                                                               const QString& path) {
    for (const auto& [name, child] : node.Children) {
      const QString childPath = path.isEmpty() ? name : path + QLatin1Char('\\') + name;
      keys.append(childPath);
      walk(*child, childPath);
    }
  };
  walk(*root_, QString());
  return keys;
}

}  // namespace folion
