#pragma once

#include <QAbstractItemModel>
#include <functional>
#include <memory>

#include "OutlineRules.h"

namespace folion {

class TAppDocument;

// The document's groups and pages as a two-level model. Rows are the
// positions: a group index has no parent, a page index carries its group in
// internalId (group + 1; 0 marks a group). The model keeps no copy; every
// change of the outline goes through it so the views hear of it.
class TPageTreeModel final : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TPageTreeModel(TAppDocument& document, QObject* parent = nullptr);

  // Whether the group's node shows its open picture; by default its Expanded
  // flag. The tree view answers with the node's own state.
  void SetGroupOpenTest(std::function<bool(std::int32_t group)> test);

  QModelIndex NodeAt(std::int32_t group, std::int32_t item) const;
  QModelIndex NodeAt(TPosition position) const { return NodeAt(position.Group, position.Item); }
  static TPosition PositionOf(const QModelIndex& node);

  // Changes of the outline.
  void Reset(const std::function<void()>& change = {});
  void AppendGroup(std::unique_ptr<TFLDGroup> group);
  void AppendPage(std::int32_t group, std::unique_ptr<TFLDItem> page);
  void RemoveGroup(std::int32_t group);
  void RemovePage(std::int32_t group, std::int32_t item);
  // Moves one row from list sourceList (-1: the group list) to destinationRow
  // of destinationList, counted before the move; change makes the document do
  // the same.
  void MoveRow(std::int32_t sourceList, std::int32_t row, std::int32_t destinationList,
               std::int32_t destinationRow, const std::function<void()>& change);
  // The group's picture (colour or open state) has changed.
  void GroupImageChanged(std::int32_t group);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // A name edited in place has been stored in its record.
  void NameEdited(folion::TPosition position);

 private:
  QModelIndex ListParent(std::int32_t list) const;
  std::string& NameOf(const QModelIndex& index) const;

  TAppDocument& document_;
  std::function<bool(std::int32_t)> groupOpen_;
};

}  // namespace folion
