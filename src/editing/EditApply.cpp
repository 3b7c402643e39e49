// Applying one edit to the document and reporting it: the single place the
// editing layer changes the outline.
#include <stdexcept>

#include "DocumentEditor.h"
#include "EditorInternals.h"

namespace folion {

using editing_internal::CheckIndex;
using editing_internal::RecordAt;
using editing_internal::TRecordRef;

TEdit TDocumentEditor::Do(TEdit edit) {
  TEdit undo;
  undo.Position = Position();
  undo.Group = edit.Group;
  undo.Item = edit.Item;
  // Indices shift: the direction does not follow its record.
  if (KindTraits(edit.Kind).ShiftsIndices) backwardRecord_ = {};
  switch (edit.Kind) {
    case TEditKind::ekInsertGroup:
    case TEditKind::ekInsertPage:
      ApplyInsert(edit, undo);
      break;
    case TEditKind::ekRemoveGroup:
    case TEditKind::ekRemovePage:
      ApplyRemove(edit, undo);
      break;
    case TEditKind::ekMoveGroup:
    case TEditKind::ekMovePage:
      ApplyMove(edit, undo);
      break;
    case TEditKind::ekRename:
      ApplyRename(edit, undo);
      break;
    case TEditKind::ekReplaceText:
      ApplyText(edit, undo);
      break;
    case TEditKind::ekSetTag:
    case TEditKind::ekSetExpanded:
      ApplyGroupFlag(edit, undo);
      break;
    case TEditKind::ekSetSelection:
      ApplySelection(edit, undo);
      break;
    case TEditKind::ekSetPosition:
      undo.Kind = TEditKind::ekSetPosition;
      break;
    case TEditKind::ekReset:
      throw std::invalid_argument("a reset is made by Reset");
  }
  doc_.CurrentGroup = edit.Position.Group;
  doc_.CurrentItem = edit.Position.Item;
  Notify([&](TEditObserver& o) { o.Applied(edit); });
  return undo;
}

void TDocumentEditor::ApplyInsert(TEdit& edit, TEdit& undo) {
  if (edit.Kind == TEditKind::ekInsertGroup) {
    if (!edit.NewGroup) throw std::invalid_argument("an insert without its group");
    CheckIndex(edit.Group, doc_.Groups.Count());
    Notify([&](TEditObserver& o) { o.BeginInsert({.List = -1, .Row = edit.Group}); });
    doc_.Groups.Insert(edit.Group, std::move(edit.NewGroup));
    Notify([&](TEditObserver& o) { o.EndInsert({.List = -1, .Row = edit.Group}); });
    undo.Kind = TEditKind::ekRemoveGroup;
    return;
  }
  if (!edit.NewPage) throw std::invalid_argument("an insert without its page");
  TFLDItems& items = doc_.Groups.Get(edit.Group).Items;
  CheckIndex(edit.Item, items.Count());
  Notify([&](TEditObserver& o) { o.BeginInsert({.List = edit.Group, .Row = edit.Item}); });
  items.Insert(edit.Item, std::move(edit.NewPage));
  Notify([&](TEditObserver& o) { o.EndInsert({.List = edit.Group, .Row = edit.Item}); });
  undo.Kind = TEditKind::ekRemovePage;
}

void TDocumentEditor::ApplyRemove(const TEdit& edit, TEdit& undo) {
  if (edit.Kind == TEditKind::ekRemoveGroup) {
    doc_.Groups.Get(edit.Group);  // a bad index fails before anyone hears of it
    Notify([&](TEditObserver& o) { o.BeginRemove({.List = -1, .Row = edit.Group}); });
    undo.NewGroup = doc_.Groups.Take(edit.Group);
    Notify([&](TEditObserver& o) { o.EndRemove({.List = -1, .Row = edit.Group}); });
    undo.Kind = TEditKind::ekInsertGroup;
    return;
  }
  TFLDItems& items = doc_.Groups.Get(edit.Group).Items;
  items.Get(edit.Item);
  Notify([&](TEditObserver& o) { o.BeginRemove({.List = edit.Group, .Row = edit.Item}); });
  undo.NewPage = items.Take(edit.Item);
  Notify([&](TEditObserver& o) { o.EndRemove({.List = edit.Group, .Row = edit.Item}); });
  undo.Kind = TEditKind::ekInsertPage;
}

void TDocumentEditor::ApplyMove(const TEdit& edit, TEdit& undo) {
  if (edit.Kind == TEditKind::ekMoveGroup) {
    doc_.Groups.Get(edit.Group);
    CheckIndex(edit.ToGroup, doc_.Groups.Count() - 1);
    const TRowMove move{.From = {.List = -1, .Row = edit.Group},
                        .To = {.List = -1, .Row = edit.ToGroup}};
    Notify([&](TEditObserver& o) { o.BeginMove(move); });
    doc_.Groups.Insert(edit.ToGroup, doc_.Groups.Take(edit.Group));
    Notify([&](TEditObserver& o) { o.EndMove(move); });
    undo.Kind = TEditKind::ekMoveGroup;
    undo.Group = edit.ToGroup;
    undo.ToGroup = edit.Group;
    return;
  }
  TFLDItems& from = doc_.Groups.Get(edit.Group).Items;
  from.Get(edit.Item);
  TFLDItems& to = doc_.Groups.Get(edit.ToGroup).Items;
  CheckIndex(edit.ToItem, &from == &to ? to.Count() - 1 : to.Count());
  const TRowMove move{.From = {.List = edit.Group, .Row = edit.Item},
                      .To = {.List = edit.ToGroup, .Row = edit.ToItem}};
  Notify([&](TEditObserver& o) { o.BeginMove(move); });
  to.Insert(edit.ToItem, from.Take(edit.Item));
  Notify([&](TEditObserver& o) { o.EndMove(move); });
  undo.Kind = TEditKind::ekMovePage;
  undo.Group = edit.ToGroup;
  undo.Item = edit.ToItem;
  undo.ToGroup = edit.Group;
  undo.ToItem = edit.Item;
}

void TDocumentEditor::ApplyRename(const TEdit& edit, TEdit& undo) {
  const TPosition record{edit.Group, edit.Item};
  TRecordRef r = RecordAt(doc_, record);
  Notify([&](TEditObserver& o) { o.BeginChange(record, TAspect::caName); });
  // The old name can be moved out because it is overwritten at once. The new one is copied, since
  // Applied still reports edit.Bytes to the observers.
  undo.Bytes = std::move(r.Name);
  r.Name = edit.Bytes;
  Notify([&](TEditObserver& o) { o.EndChange(record, TAspect::caName); });
  undo.Kind = TEditKind::ekRename;
}

// Offsets and lengths are bytes. Replacing 3 bytes at offset 1 of "hello" with "EY" gives "hEYo";
// the inverse replaces 2 bytes at offset 1 with "ell".
void TDocumentEditor::ApplyText(const TEdit& edit, TEdit& undo) {
  const TPosition record{edit.Group, edit.Item};
  TRecordRef r = RecordAt(doc_, record);
  // Negative values are ruled out first, so the casts are exact, and the unsigned sum of two
  // 32-bit values cannot overflow. An offset equal to the text's size with nothing removed passes
  // and appends.
  if (edit.Offset < 0 || edit.Removed < 0 ||
      std::size_t{static_cast<std::uint32_t>(edit.Offset)} +
              static_cast<std::uint32_t>(edit.Removed) >
          r.Text.size()) {
    throw std::out_of_range("text range outside the record");
  }
  const auto offset = static_cast<std::size_t>(edit.Offset);
  const auto removed = static_cast<std::size_t>(edit.Removed);
  Notify([&](TEditObserver& o) { o.BeginChange(record, TAspect::caText); });
  // The bytes to be replaced must be copied before replace overwrites them.
  undo.Bytes.assign(r.Text, offset, removed);
  r.Text.replace(offset, removed, edit.Bytes);
  undo.SelStart = r.SelStart;
  undo.SelLength = r.SelLength;
  // The direction travels with the caret and selection, so undoing a text edit brings back all
  // three as they were before it.
  undo.SelBackward = SwapBackward(record, edit.SelBackward);
  r.SelStart = edit.SelStart;
  r.SelLength = edit.SelLength;
  Notify([&](TEditObserver& o) { o.EndChange(record, TAspect::caText); });
  undo.Kind = TEditKind::ekReplaceText;
  undo.Offset = edit.Offset;
  // The inverse removes as many bytes as were inserted, which is 0 after a pure deletion.
  undo.Removed = static_cast<std::int32_t>(edit.Bytes.size());
}

// Colour and expanded flag share one path, as both are a single value of a group; only the aspect
// and the field differ.
void TDocumentEditor::ApplyGroupFlag(const TEdit& edit, TEdit& undo) {
  TFLDGroup& group = doc_.Groups.Get(edit.Group);
  const bool tag = edit.Kind == TEditKind::ekSetTag;
  const TAspect aspect = tag ? TAspect::caTag : TAspect::caExpanded;
  const TPosition node{edit.Group, -1};
  Notify([&](TEditObserver& o) { o.BeginChange(node, aspect); });
  if (tag) {
    undo.Value = group.Tag;
    group.Tag = static_cast<std::uint8_t>(edit.Value);
  } else {
    undo.Value = group.Expanded ? 1 : 0;
    group.Expanded = edit.Value != 0;
  }
  Notify([&](TEditObserver& o) { o.EndChange(node, aspect); });
  undo.Kind = edit.Kind;
  // These kinds concern a group, so the inverse names no page even if the edit carried one.
  undo.Item = -1;
}

// Text stays untouched; only caret, selection and direction are exchanged with those in the edit.
// The values are stored as given, without comparing them to the text's length.
void TDocumentEditor::ApplySelection(const TEdit& edit, TEdit& undo) {
  const TPosition record{edit.Group, edit.Item};
  TRecordRef r = RecordAt(doc_, record);
  Notify([&](TEditObserver& o) { o.BeginChange(record, TAspect::caSelection); });
  undo.SelStart = std::exchange(r.SelStart, edit.SelStart);
  undo.SelLength = std::exchange(r.SelLength, edit.SelLength);
  undo.SelBackward = SwapBackward(record, edit.SelBackward);
  Notify([&](TEditObserver& o) { o.EndChange(record, TAspect::caSelection); });
  undo.Kind = TEditKind::ekSetSelection;
}

}  // namespace folion
