#pragma once

#include <QAbstractItemModel>
#include <functional>
#include <memory>

#include "DocumentEditor.h"
#include "OutlineRules.h"

namespace folion {

// The document's groups and pages as a two-level model. Rows are the
// positions: a group index has no parent, a page index carries its group in
// internalId (group + 1; 0 marks a group). The model keeps no copy: it hears
// of every change from the document's editor and passes it on to the views.
class TPageTreeModel final : public QAbstractItemModel, private TEditObserver {
  Q_OBJECT
 public:
  explicit TPageTreeModel(TDocumentEditor& editor, QObject* parent = nullptr);
  ~TPageTreeModel() override;

  // Whether the group's node shows its open picture; by default its Expanded
  // flag. The tree view answers with the node's own state.
  void SetGroupOpenTest(std::function<bool(std::int32_t group)> test);

  QModelIndex NodeAt(std::int32_t group, std::int32_t item) const;
  QModelIndex NodeAt(TPosition position) const { return NodeAt(position.Group, position.Item); }
  static TPosition PositionOf(const QModelIndex& node);

  // The views rebuild everything from the document.
  void Reset();
  // The group's picture has changed with its node's state in the view.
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
  void BeginInsert(TListRow at) override;
  void EndInsert(TListRow at) override;
  void BeginRemove(TListRow at) override;
  void EndRemove(TListRow at) override;
  void BeginMove(TRowMove move) override;
  void EndMove(TRowMove move) override;
  void EndChange(TPosition record, TAspect aspect) override;
  void BeginReset() override { beginResetModel(); }
  void EndReset() override { endResetModel(); }

  QModelIndex ListParent(std::int32_t list) const;
  // A page's index names its group by number, which Qt does not know: when
  // groups shift, it carries the groups' persistent indexes over but not
  // their pages'. Those are moved here to the group each page's group now
  // is (newGroup of its old number).
  void MovePageIndexes(const std::function<std::int32_t(std::int32_t)>& newGroup);
  const std::string& NameOf(const QModelIndex& index) const;

  TDocumentEditor& editor_;
  const TAppDocument& document_;
  bool moving_ = false;
  std::function<bool(std::int32_t)> groupOpen_;
};

}  // namespace folion
