#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;

namespace folion {

class TRecentDocuments;

// The recent-files list and its menu: the entries are a submenu of the
// "&Poslední soubory" item, newest first, captions "&1 path" to "&9 path".
// With no entries the item has no submenu and does nothing.
class TRecentFiles final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TRecentFiles)
 public:
  static constexpr int MRULength = 9;

  // menuParent owns the submenu; item and documents must outlive this object.
  TRecentFiles(QAction& recentFilesItem, TRecentDocuments& recentDocuments, QWidget& menuParent,
               QObject* parent = nullptr);
  ~TRecentFiles() override;

  // The restored list; drops case-insensitive repeats and rebuilds the menu.
  void SetFiles(const QStringList& files);
  const QStringList& Files() const { return files_; }

  // Adds to the system's list, moves or puts the path at the front, rebuilds.
  void AddRecentFile(const QString& path);

  // Drops entries whose file no longer exists and rebuilds the submenu.
  void Rebuild();

  QMenu* Menu() const;

 Q_SIGNALS:
  // A click on the k-th entry: the stored path and k (1-based).
  void MRUClick(QAction* item, const QString& path, int position);

 private:
  QPointer<QAction> item_;
  TRecentDocuments* recentDocuments_;
  QPointer<QMenu> menu_;
  QStringList files_;
};

}  // namespace folion
