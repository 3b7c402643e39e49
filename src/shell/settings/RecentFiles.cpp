#include "RecentFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include "PlatformStore.h"
#include "RecentDocuments.h"

namespace folion {

namespace {

bool SamePath(const QString& a, const QString& b) { return RecentFileKey(a) == RecentFileKey(b); }

// "&%d %s"; an ampersand of the path is doubled so that it shows as itself
// and does not steal the entry's access key.
QString EntryCaption(int position, const QString& path) {
  QString shown = path;
  shown.replace(u'&', QStringLiteral("&&"));
  return QStringLiteral("&%1 %2").arg(QString::number(position), shown);
}

}  // namespace

TRecentFiles::TRecentFiles(QAction& recentFilesItem, TRecentDocuments& recentDocuments,
                           QWidget& menuParent, QObject* parent)
    : QObject(parent),
      item_(&recentFilesItem),
      recentDocuments_(&recentDocuments),
      menu_(new QMenu(&menuParent)) {
  setObjectName(QStringLiteral("RecentFiles"));
  qRegisterMetaType<QAction*>();
  Rebuild();
}

TRecentFiles::~TRecentFiles() {
  // The submenu belongs to menuParent; without this object its entries do nothing.
  if (item_ && menu_ && item_->menu<QMenu*>() == menu_) item_->setMenu(nullptr);
}

QMenu* TRecentFiles::Menu() const { return menu_; }

void TRecentFiles::SetFiles(const QStringList& files) {
  files_.clear();
  for (const QString& path : files) {
    if (path.isEmpty()) continue;
    bool known = false;
    for (const QString& kept : files_) known = known || SamePath(kept, path);
    // Entries an older build stored with "/" show in the system's form.
    if (!known) files_ << QDir::toNativeSeparators(path);
  }
  Rebuild();
}

void TRecentFiles::AddRecentFile(const QString& path) {
  recentDocuments_->AddDocument(path);
  files_.removeIf([&](const QString& kept) { return SamePath(kept, path); });
  files_.prepend(QDir::toNativeSeparators(path));
  Rebuild();
}

void TRecentFiles::Rebuild() {
  files_.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
  if (!menu_ || !item_) return;

  // The old entries may be the sender of the click being handled (a click
  // whose save question ends in Save As adds a file), so they go later.
  for (QAction* old : menu_->actions()) {
    menu_->removeAction(old);
    old->deleteLater();
  }
  const auto shown = static_cast<int>(std::min<qsizetype>(MRULength, files_.size()));
  for (int k = 1; k <= shown; ++k) {
    QAction* entry = menu_->addAction(EntryCaption(k, files_[k - 1]));
    connect(entry, &QAction::triggered, this, [this, entry, k] {
      if (k > files_.size()) return;
      // A copy: the handler may add a file (Save As from its save question),
      // which moves the entries while it still needs the path.
      const QString path = files_[k - 1];
      emit MRUClick(entry, path, k);
    });
  }
  item_->setMenu(shown > 0 ? menu_.data() : nullptr);
}

}  // namespace folion
