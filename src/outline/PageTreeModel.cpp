#include "PageTreeModel.h"

#include "AppDocument.h"
#include "TextCodec.h"
#include "TreeImages.h"

namespace folion {

TPageTreeModel::TPageTreeModel(TAppDocument& document, QObject* parent)
    : QAbstractItemModel(parent), document_(document) {}

void TPageTreeModel::SetGroupOpenTest(std::function<bool(std::int32_t)> test) {
  groupOpen_ = std::move(test);
}

QModelIndex TPageTreeModel::NodeAt(std::int32_t group, std::int32_t item) const {
  if (!HasNode(document_.Groups, {group, item})) return {};
  if (item == -1) return createIndex(group, 0, quintptr{0});
  return createIndex(item, 0, static_cast<quintptr>(group) + 1);
}

TPosition TPageTreeModel::PositionOf(const QModelIndex& node) {
  if (!node.isValid()) return {};
  if (node.internalId() == 0) return {node.row(), -1};
  return {static_cast<std::int32_t>(node.internalId() - 1), node.row()};
}

void TPageTreeModel::Reset(const std::function<void()>& change) {
  beginResetModel();
  if (change) change();
  endResetModel();
}

void TPageTreeModel::AppendGroup(std::unique_ptr<TFLDGroup> group) {
  const int row = document_.Groups.Count();
  beginInsertRows({}, row, row);
  document_.Groups.Add(std::move(group));
  endInsertRows();
}

void TPageTreeModel::AppendPage(std::int32_t group, std::unique_ptr<TFLDItem> page) {
  TFLDItems& items = document_.Groups.Get(group).Items;
  const int row = items.Count();
  beginInsertRows(NodeAt(group, -1), row, row);
  items.Add(std::move(page));
  endInsertRows();
  if (row == 0) GroupImageChanged(group);
}

void TPageTreeModel::RemoveGroup(std::int32_t group) {
  document_.Groups.Get(group);  // a bad index fails before the views hear of it
  beginRemoveRows({}, group, group);
  document_.Groups.Delete(group);
  endRemoveRows();
}

void TPageTreeModel::RemovePage(std::int32_t group, std::int32_t item) {
  TFLDItems& items = document_.Groups.Get(group).Items;
  items.Get(item);
  beginRemoveRows(NodeAt(group, -1), item, item);
  items.Delete(item);
  endRemoveRows();
  if (items.Count() == 0) GroupImageChanged(group);
}

void TPageTreeModel::MoveRow(std::int32_t sourceList, std::int32_t row,
                             std::int32_t destinationList, std::int32_t destinationRow,
                             const std::function<void()>& change) {
  const QModelIndex from = ListParent(sourceList);
  const QModelIndex to = ListParent(destinationList);
  // A move onto its own place is no move for the views; the document still
  // does its part (it may replace the record by an equal copy).
  const bool moving = beginMoveRows(from, row, row, to, destinationRow);
  change();
  if (moving) {
    endMoveRows();
  } else {
    const QModelIndex node = index(row, 0, from);
    emit dataChanged(node, node);
  }
  for (const std::int32_t list : {sourceList, destinationList}) {
    if (list != -1) GroupImageChanged(list);
  }
}

void TPageTreeModel::GroupImageChanged(std::int32_t group) {
  const QModelIndex node = NodeAt(group, -1);
  if (node.isValid()) emit dataChanged(node, node, {Qt::DecorationRole});
}

QModelIndex TPageTreeModel::ListParent(std::int32_t list) const {
  return list == -1 ? QModelIndex() : NodeAt(list, -1);
}

QModelIndex TPageTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return NodeAt(row, -1);
  if (parent.internalId() != 0 || parent.model() != this) return {};
  return NodeAt(parent.row(), row);
}

QModelIndex TPageTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int TPageTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return document_.Groups.Count();
  if (parent.column() != 0 || parent.internalId() != 0) return 0;
  if (parent.row() >= document_.Groups.Count()) return 0;
  return document_.Groups.Get(parent.row()).Items.Count();
}

int TPageTreeModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() && parent.internalId() != 0 ? 0 : 1;
}

bool TPageTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

std::string& TPageTreeModel::NameOf(const QModelIndex& index) const {
  const TPosition position = PositionOf(index);
  TFLDGroup& group = document_.Groups.Get(position.Group);
  return position.Item == -1 ? group.Name : group.Items.Get(position.Item).Name;
}

QVariant TPageTreeModel::data(const QModelIndex& index, int role) const {
  // The views ask at any time, painting included; a node whose record the
  // document no longer has (it was refilled and the tree not yet rebuilt)
  // shows nothing rather than failing the paint.
  if (!index.isValid() || !HasNode(document_.Groups, PositionOf(index))) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return BytesToQString(NameOf(index));
    case Qt::DecorationRole: {
      const TPosition position = PositionOf(index);
      if (position.IsPage()) return TreeImage(kPageImage);
      const TFLDGroup& group = document_.Groups.Get(position.Group);
      const bool open = group.Items.Count() > 0 &&
                        (groupOpen_ ? groupOpen_(position.Group) : group.Expanded);
      return TreeImage(GroupImageIndex(group.Tag, open));
    }
    default:
      return {};
  }
}

bool TPageTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !HasNode(document_.Groups, PositionOf(index))) {
    return false;
  }
  NameOf(index) = QStringToBytes(value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  emit NameEdited(PositionOf(index));
  return true;
}

Qt::ItemFlags TPageTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                        Qt::ItemIsDragEnabled;
  if (index.internalId() != 0) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

}  // namespace folion
