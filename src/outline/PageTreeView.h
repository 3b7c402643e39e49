#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>
#include <functional>

#include "TextBoundary.h"
#include "TextCodec.h"

namespace folion {

// The page tree: in-place name editing on a click on the selected node, drag
// and drop of nodes inside the tree. What a drag and a drop do is decided by
// the outline editor through the hooks below; every key with a command of its
// own (F2, Ins, ...) is left to the window's shortcuts.
class TPageTreeView final : public QTreeView {
  Q_OBJECT
 public:
  explicit TPageTreeView(QWidget* parent = nullptr);

  // Drag over the viewport point: whether a drop there is accepted.
  std::function<bool(const QPoint&)> OnDragOver;
  std::function<void(const QPoint&)> OnDrop;
  std::function<void()> OnDoubleClick;
  // The dragged node's text for other programs (text/plain); none if null.
  std::function<QString()> DragText;

  // Opens the name editor on node at once, even while a click on the
  // selected node is still waiting to become an edit.
  bool StartEditing(const QModelIndex& node);
  // The name editor open on the current node, or null.
  QWidget* NameEditor() const;
  // Stores what the name editor holds and closes it, as Enter does.
  void CommitNameEditor();
  // Closes the name editor and drops what it holds, as Escape does.
  void CloseNameEditor();

 signals:
  // The name editor turned characters the code page cannot hold into '?'.
  void CharactersLost(const folion::TTextLoss& loss);

 public:
  // The node drawn as the drop target during a drag.

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // Dotted connecting lines and boxed expand buttons.
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void showEvent(QShowEvent* event) override;

 private:
  void SetDropTarget(const QModelIndex& node);
  void DrawExpandButton(QPainter& painter, QPoint centre, bool expanded) const;

  QPersistentModelIndex dropTarget_;
  // The first show has brought the current node and its group into view.
  bool revealed_ = false;
};

}  // namespace folion
