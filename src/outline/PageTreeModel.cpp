#include "PageTreeModel.h"

#include "AppDocument.h"
#include "TextCodec.h"
#include "TreeImages.h"

namespace folion {

TPageTreeModel::TPageTreeModel(TDocumentEditor& editor, QObject* parent)
    : QAbstractItemModel(parent), editor_(editor), document_(editor.Document()) {
  editor_.AddObserver(*this);
}

// The editor has to outlive the model, as it is called here.
TPageTreeModel::~TPageTreeModel() { editor_.RemoveObserver(*this); }

// While no test is set, the folder picture follows the group's own Expanded flag.
void TPageTreeModel::SetGroupOpenTest(std::function<bool(std::int32_t)> test) {
  groupOpen_ = std::move(test);
}

QModelIndex TPageTreeModel::NodeAt(std::int32_t group, std::int32_t item) const {
  if (!HasNode(document_.Groups, {group, item})) return {};
  if (item == -1) return createIndex(group, 0, quintptr{0});
  // The internal id tells the levels apart: 0 for a group, the group's number plus one for a page.
  // Page 3 of group 2 has row 3 and id 3; the added one keeps pages of group 0 from looking like
  // groups.
  return createIndex(item, 0, static_cast<quintptr>(group) + 1);
}

TPosition TPageTreeModel::PositionOf(const QModelIndex& node) {
  if (!node.isValid()) return {};
  if (node.internalId() == 0) return {node.row(), -1};
  return {static_cast<std::int32_t>(node.internalId() - 1), node.row()};
}

// The calls enclose nothing because the model holds no rows itself; they make the views drop their
// indexes and read again.
void TPageTreeModel::Reset() {
  beginResetModel();
  endResetModel();
}

void TPageTreeModel::BeginInsert(TListRow at) {
  beginInsertRows(ListParent(at.List), at.Row, at.Row);
}

void TPageTreeModel::MovePageIndexes(const std::function<std::int32_t(std::int32_t)>& newGroup) {
  QModelIndexList from;
  QModelIndexList to;
  for (const QModelIndex& node : persistentIndexList()) {
    if (!node.isValid() || node.internalId() == 0) continue;
    const auto group = static_cast<std::int32_t>(node.internalId() - 1);
    const std::int32_t now = newGroup(group);
    if (now == group) continue;
    from.append(node);
    to.append(createIndex(node.row(), node.column(), static_cast<quintptr>(now) + 1));
  }
  if (!from.isEmpty()) changePersistentIndexList(from, to);
}

void TPageTreeModel::EndInsert(TListRow at) {
  const std::int32_t list = at.List;
  const std::int32_t row = at.Row;
  endInsertRows();
  if (list == -1) MovePageIndexes([row](std::int32_t g) { return g >= row ? g + 1 : g; });
  // A group's first page gives it the open or closed folder.
  if (list != -1 && rowCount(ListParent(list)) == 1) GroupImageChanged(list);
}

void TPageTreeModel::BeginRemove(TListRow at) {
  beginRemoveRows(ListParent(at.List), at.Row, at.Row);
}

void TPageTreeModel::EndRemove(TListRow at) {
  const std::int32_t list = at.List;
  const std::int32_t row = at.Row;
  endRemoveRows();
  // The removed group's pages went with it (Qt drops indexes below removed rows).
  if (list == -1) MovePageIndexes([row](std::int32_t g) { return g > row ? g - 1 : g; });
  if (list != -1 && rowCount(ListParent(list)) == 0) GroupImageChanged(list);
}

void TPageTreeModel::BeginMove(TRowMove move) {
  const std::int32_t fromList = move.From.List;
  const std::int32_t fromRow = move.From.Row;
  const std::int32_t toList = move.To.List;
  const std::int32_t toRow = move.To.Row;
  // Qt counts the destination before the row leaves: one further down in
  // the same list.
  const std::int32_t destination = fromList == toList && toRow > fromRow ? toRow + 1 : toRow;
  // A move onto its own place is no move for the views.
  moving_ = beginMoveRows(ListParent(fromList), fromRow, fromRow, ListParent(toList), destination);
}

void TPageTreeModel::EndMove(TRowMove move) {
  const std::int32_t fromList = move.From.List;
  const std::int32_t fromRow = move.From.Row;
  const std::int32_t toList = move.To.List;
  const std::int32_t toRow = move.To.Row;
  if (moving_) {
    endMoveRows();
    if (fromList == -1 && toList == -1) {
      MovePageIndexes([fromRow, toRow](std::int32_t g) {
        if (g == fromRow) return toRow;
        if (fromRow < toRow && g > fromRow && g <= toRow) return g - 1;
        if (toRow < fromRow && g >= toRow && g < fromRow) return g + 1;
        return g;
      });
    }
  } else {
    const QModelIndex node = index(toRow, 0, ListParent(toList));
    emit dataChanged(node, node);
  }
  moving_ = false;
  for (const std::int32_t list : {fromList, toList}) {
    if (list != -1) GroupImageChanged(list);
  }
}

void TPageTreeModel::EndChange(TPosition record, TAspect aspect) {
  switch (aspect) {
    case TAspect::caName: {
      const QModelIndex node = NodeAt(record);
      if (node.isValid()) emit dataChanged(node, node, {Qt::DisplayRole, Qt::EditRole});
      break;
    }
    case TAspect::caTag:
    case TAspect::caExpanded:
      // The picture is chosen from the tag and the open state, so either one changing calls for a
      // new one.
      GroupImageChanged(record.Group);
      break;
    case TAspect::caText:
    case TAspect::caSelection:
      break;  // not shown in the tree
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
  // Pages have no children, and an index of another model says nothing about this one. Rows out of
  // range are turned away by NodeAt.
  if (parent.internalId() != 0 || parent.model() != this) return {};
  return NodeAt(parent.row(), row);
}

QModelIndex TPageTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // Worked out from the id alone, without the document, so it also answers for a page whose record
  // is gone.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int TPageTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return document_.Groups.Count();
  if (parent.column() != 0 || parent.internalId() != 0) return 0;
  // A view may still hold the index of a group that has since gone.
  if (parent.row() >= document_.Groups.Count()) return 0;
  return document_.Groups.Get(parent.row()).Items.Count();
}

int TPageTreeModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() && parent.internalId() != 0 ? 0 : 1;
}

bool TPageTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

const std::string& TPageTreeModel::NameOf(const QModelIndex& index) const {
  const TPosition position = PositionOf(index);
  const TFLDGroup& group = document_.Groups.Get(position.Group);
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
      // An empty group counts as closed whatever the test or its flag says.
      const bool open =
          group.Items.Count() > 0 && (groupOpen_ ? groupOpen_(position.Group) : group.Expanded);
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
  const TPosition position = PositionOf(index);
  editor_.Rename(position, QStringToBytes(value.toString()));
  // Sent after the rename, so a receiver already reads the new name. It marks edits made in the
  // tree, as other renames do not pass through here.
  emit NameEdited(position);
  return true;
}

Qt::ItemFlags TPageTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags =
      Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
  // Agrees with rowCount, which is 0 for pages, and spares the views from asking.
  if (index.internalId() != 0) flags |= Qt::ItemNeverHasChildren;
  return flags;
}

}  // namespace folion
