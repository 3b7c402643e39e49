#include "KeyFile.h"

#include <glib.h>

#include <QFile>
#include <vector>

namespace folion {

namespace {

constexpr GKeyFileFlags kKeep =
    static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);

struct TKeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using TKeyFilePtr = std::unique_ptr<GKeyFile, TKeyFileFree>;

struct TGFree {
  void operator()(gchar* text) const { g_free(text); }
};
using TGText = std::unique_ptr<gchar, TGFree>;

struct TStrvFree {
  void operator()(gchar** list) const { g_strfreev(list); }
};
using TGStrv = std::unique_ptr<gchar*, TStrvFree>;

QStringList ToList(gchar** items, gsize count) {
  QStringList list;
  for (gsize i = 0; i < count; ++i) list.append(QString::fromUtf8(items[i]));
  return list;
}

}  // namespace

struct TKeyFile::TImpl {
  TKeyFilePtr File{g_key_file_new()};

  void Copy(const TImpl& other) {
    gsize length = 0;
    const TGText data(g_key_file_to_data(other.File.get(), &length, nullptr));
    File.reset(g_key_file_new());
    if (data) g_key_file_load_from_data(File.get(), data.get(), length, kKeep, nullptr);
  }
};

TKeyFile::TKeyFile() : impl_(std::make_unique<TImpl>()) {}
TKeyFile::TKeyFile(const TKeyFile& other) : impl_(std::make_unique<TImpl>()) {
  impl_->Copy(*other.impl_);
}
TKeyFile& TKeyFile::operator=(const TKeyFile& other) {
  if (this != &other) impl_->Copy(*other.impl_);
  return *this;
}
// A moved-from file is an empty one, not a null one.
TKeyFile::TKeyFile(TKeyFile&& other) noexcept : impl_(std::make_unique<TImpl>()) {
  impl_.swap(other.impl_);
}
TKeyFile& TKeyFile::operator=(TKeyFile&& other) noexcept {
  impl_.swap(other.impl_);
  return *this;
}
TKeyFile::~TKeyFile() = default;

bool TKeyFile::Load(const QString& fileName) {
  impl_->File.reset(g_key_file_new());
  const QByteArray native = QFile::encodeName(fileName);
  if (g_key_file_load_from_file(impl_->File.get(), native.constData(), kKeep, nullptr)) return true;
  impl_->File.reset(g_key_file_new());
  return false;
}

bool TKeyFile::Save(const QString& fileName) const {
  const QByteArray native = QFile::encodeName(fileName);
  return g_key_file_save_to_file(impl_->File.get(), native.constData(), nullptr) != FALSE;
}

bool TKeyFile::HasGroup(const QString& group) const {
  return g_key_file_has_group(impl_->File.get(), group.toUtf8().constData()) != FALSE;
}

QStringList TKeyFile::Keys(const QString& group) const {
  gsize count = 0;
  const TGStrv keys(
      g_key_file_get_keys(impl_->File.get(), group.toUtf8().constData(), &count, nullptr));
  return keys ? ToList(keys.get(), count) : QStringList();
}

std::optional<QString> TKeyFile::RawValue(const QString& group, const QString& key) const {
  const TGText value(g_key_file_get_value(impl_->File.get(), group.toUtf8().constData(),
                                          key.toUtf8().constData(), nullptr));
  if (!value) return std::nullopt;
  return QString::fromUtf8(value.get());
}

std::optional<QString> TKeyFile::Value(const QString& group, const QString& key) const {
  const TGText value(g_key_file_get_string(impl_->File.get(), group.toUtf8().constData(),
                                           key.toUtf8().constData(), nullptr));
  if (!value) return std::nullopt;
  return QString::fromUtf8(value.get());
}

void TKeyFile::SetValue(const QString& group, const QString& key, const QString& value) {
  g_key_file_set_string(impl_->File.get(), group.toUtf8().constData(), key.toUtf8().constData(),
                        value.toUtf8().constData());
}

void TKeyFile::Remove(const QString& group, const QString& key) {
  g_key_file_remove_key(impl_->File.get(), group.toUtf8().constData(), key.toUtf8().constData(),
                        nullptr);
}

void TKeyFile::RemoveGroupIfEmpty(const QString& group) {
  const QByteArray name = group.toUtf8();
  if (!HasGroup(group) || !Keys(group).isEmpty()) return;
  const TGText comment(
      g_key_file_get_comment(impl_->File.get(), name.constData(), nullptr, nullptr));
  if (comment && *comment.get() != '\0') return;
  g_key_file_remove_group(impl_->File.get(), name.constData(), nullptr);
}

QStringList TKeyFile::List(const QString& group, const QString& key) const {
  gsize count = 0;
  const TGStrv items(g_key_file_get_string_list(impl_->File.get(), group.toUtf8().constData(),
                                                key.toUtf8().constData(), &count, nullptr));
  if (!items) return {};
  QStringList list = ToList(items.get(), count);
  list.removeAll(QString());
  return list;
}

void TKeyFile::SetList(const QString& group, const QString& key, const QStringList& list) {
  if (list.isEmpty()) {
    Remove(group, key);
    return;
  }
  std::vector<QByteArray> bytes;
  bytes.reserve(static_cast<std::size_t>(list.size()));
  std::vector<const gchar*> items;
  for (const QString& item : list) {
    bytes.push_back(item.toUtf8());
    items.push_back(bytes.back().constData());
  }
  g_key_file_set_string_list(impl_->File.get(), group.toUtf8().constData(),
                             key.toUtf8().constData(), items.data(), items.size());
}

}  // namespace folion
