// The commands and view-state calls of the editing layer: each builds its
// edit, fits the position and records it.
#include "DocumentEditor.h"
#include "EditorInternals.h"

namespace folion {
namespace {

// Where a position is once a group has moved from one index to another.
TPosition FitGroupMove(TPosition p, std::int32_t from, std::int32_t to) {
  // None belongs to no group, so the move leaves it as it is.
  if (p.IsNone()) return p;
  // Item is left alone in all three cases, so a page position travels with its group.
  if (p.Group == from) {
    p.Group = to;
  } else if (from < p.Group && p.Group <= to) {
    // The groups between close the gap: moving group 1 to 3 turns 2 into 1 and 3 into 2.
    --p.Group;
  } else if (to <= p.Group && p.Group < from) {
    // The other way they make room: moving group 3 to 1 turns 1 into 2 and 2 into 3.
    ++p.Group;
  }
  return p;
}

// Fits a position to a page move as a removal followed by an insertion. The order matters because
// to is counted with the page already taken out. Moving {0,1} to {0,3}: page 4 drops to 3, then
// the insertion lifts it back to 4, while page 3 drops to 2 and stays there.
TPosition FitPageMove(TPosition p, TPosition from, TPosition to) {
  if (p == from) return to;
  // A group keeps its index when pages move, and so does none.
  if (!p.IsPage()) return p;
  if (p.Group == from.Group && p.Item > from.Item) --p.Item;
  if (p.Group == to.Group && p.Item >= to.Item) ++p.Item;
  return p;
}

}  // namespace

using editing_internal::Pages;
using editing_internal::RecordAt;
using editing_internal::TRecordRef;

void TDocumentEditor::AddGroup(std::unique_ptr<TFLDGroup> group) {
  TCall call(*this);
  TEdit edit;
  edit.Kind = TEditKind::ekInsertGroup;
  edit.Group = doc_.Groups.Count();
  edit.NewGroup = std::move(group);
  edit.Position = {edit.Group, -1};
  Record(std::move(edit));
}

bool TDocumentEditor::AddPage(std::int32_t group, std::unique_ptr<TFLDItem> page) {
  TCall call(*this);
  if (group < 0 || group >= doc_.Groups.Count()) return false;
  TEdit edit;
  edit.Kind = TEditKind::ekInsertPage;
  edit.Group = group;
  edit.Item = Pages(doc_, group);
  edit.NewPage = std::move(page);
  edit.Position = {group, edit.Item};
  Record(std::move(edit));
  return true;
}

void TDocumentEditor::Rename(TPosition record, std::string name) {
  TCall call(*this);
  RecordAt(doc_, record);
  TEdit edit;
  edit.Kind = TEditKind::ekRename;
  edit.Group = record.Group;
  edit.Item = record.Item;
  edit.Bytes = std::move(name);
  edit.Position = Position();
  Record(std::move(edit));
}

bool TDocumentEditor::Delete(TPosition record) {
  TCall call(*this);
  if (!HasNode(doc_.Groups, record)) return false;
  TEdit edit;
  edit.Group = record.Group;
  edit.Item = record.Item;
  TPosition p = Position();
  if (record.IsGroup()) {
    edit.Kind = TEditKind::ekRemoveGroup;
    const std::int32_t left = doc_.Groups.Count() - 1;
    if (p.Group == record.Group) {
      p = {std::min(p.Group, left - 1), -1};
    } else if (p.Group > record.Group) {
      --p.Group;
    }
  } else {
    edit.Kind = TEditKind::ekRemovePage;
    const std::int32_t left = Pages(doc_, record.Group) - 1;
    if (p.Group == record.Group && p.Item == record.Item) {
      p.Item = std::min(p.Item, left - 1);
    } else if (p.Group == record.Group && p.Item > record.Item) {
      --p.Item;
    }
  }
  edit.Position = p;
  Record(std::move(edit));
  return true;
}

bool TDocumentEditor::MoveUp(TPosition record) { return MoveBy(record, -1); }
bool TDocumentEditor::MoveDown(TPosition record) { return MoveBy(record, +1); }

bool TDocumentEditor::MoveBy(TPosition record, std::int32_t step) {
  TCall call(*this);
  if (!HasNode(doc_.Groups, record)) return false;
  const bool group = record.IsGroup();
  const std::int32_t row = group ? record.Group : record.Item;
  const std::int32_t count = group ? doc_.Groups.Count() : Pages(doc_, record.Group);
  if (row + step < 0 || row + step >= count) return false;
  TEdit edit;
  edit.Group = edit.ToGroup = record.Group;
  edit.Item = edit.ToItem = record.Item;
  if (group) {
    edit.Kind = TEditKind::ekMoveGroup;
    edit.ToGroup = row + step;
    edit.Position = FitGroupMove(Position(), edit.Group, edit.ToGroup);
  } else {
    edit.Kind = TEditKind::ekMovePage;
    edit.ToItem = row + step;
    edit.Position = FitPageMove(Position(), record, {edit.ToGroup, edit.ToItem});
  }
  Record(std::move(edit));
  return true;
}

bool TDocumentEditor::Drop(TPosition dragged, TPosition target) {
  TCall call(*this);
  if (!DropAccepted(dragged, target) || !HasNode(doc_.Groups, dragged)) return false;
  if (!target.IsNone() && !HasNode(doc_.Groups, target)) return false;
  const TDropPlan plan = PlanDrop(doc_.Groups, dragged, target);
  TEdit edit;
  edit.Group = dragged.Group;
  edit.Item = dragged.Item;
  edit.ToGroup = plan.NewPosition.Group;
  edit.ToItem = plan.NewPosition.Item;
  if (dragged.IsGroup()) {
    edit.Kind = TEditKind::ekMoveGroup;
    edit.Position = FitGroupMove(Position(), edit.Group, edit.ToGroup);
  } else {
    edit.Kind = TEditKind::ekMovePage;
    edit.Position = FitPageMove(Position(), dragged, plan.NewPosition);
  }
  // A drop counts as a change even when the record lands where it was.
  Record(std::move(edit));
  return true;
}

bool TDocumentEditor::ChangeTag(std::int32_t group) {
  TCall call(*this);
  if (group < 0 || group >= doc_.Groups.Count()) return false;
  const std::uint8_t tag = doc_.Groups.Get(group).Tag;
  TEdit edit;
  edit.Kind = TEditKind::ekSetTag;
  edit.Group = group;
  edit.Value = tag + 1 > 5 ? 0 : tag + 1;
  edit.Position = Position();
  Record(std::move(edit));
  return true;
}

void TDocumentEditor::ReplaceText(TTextChange change) {
  TCall call(*this);
  const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  // Typing over a selection (select all, then type) starts a step of its own.
  const bool replacesSelection = change.Removed > 0 && !change.Inserted.empty();
  const bool typing = change.Input == TTextInput::tiTyping;
  const bool merge = typing && typingOpen_ && depth_ == 0 && history_.AtNewest() &&
                     typingRecord_ == change.Record && now - typingTime_ < pause_ &&
                     !replacesSelection;
  TEdit edit;
  edit.Kind = TEditKind::ekReplaceText;
  edit.Group = change.Record.Group;
  edit.Item = change.Record.Item;
  edit.Offset = change.Offset;
  edit.Removed = change.Removed;
  if (change.SelStart < 0) {
    edit.SelStart = change.Offset + static_cast<std::int32_t>(change.Inserted.size());
    edit.SelLength = 0;
  } else {
    edit.SelStart = change.SelStart;
    edit.SelLength = change.SelLength;
  }
  edit.Bytes = std::move(change.Inserted);
  edit.Position = Position();
  if (merge) {
    JoinTyping(std::move(edit));
  } else {
    Record(std::move(edit));
  }
  typingOpen_ = typing && depth_ == 0;
  typingRecord_ = change.Record;
  typingTime_ = now;
}

void TDocumentEditor::JoinTyping(TEdit edit) {
  TEdit undo = Do(std::move(edit));
  TStep& step = history_.Newest();
  TEdit& last = step.Edits.back();
  const std::size_t before = THistory::SizeOf(last);
  std::size_t after = 0;
  if (last.Kind == TEditKind::ekReplaceText && last.Group == undo.Group && last.Item == undo.Item &&
      undo.Bytes.empty() && last.Offset + last.Removed == undo.Offset) {
    // One more character typed after the last: one range to take out.
    last.Removed += undo.Removed;
    after = THistory::SizeOf(last);
  } else if (last.Kind == TEditKind::ekReplaceText && last.Group == undo.Group &&
             last.Item == undo.Item && last.Removed == 0 && undo.Removed == 0 &&
             undo.Offset + static_cast<std::int32_t>(undo.Bytes.size()) == last.Offset) {
    // One more character rubbed out before the last: one text to put back.
    last.Offset = undo.Offset;
    last.Bytes.insert(0, undo.Bytes);
    after = THistory::SizeOf(last);
  } else {
    // Not one range with the last: the step keeps both edits.
    step.Edits.push_back(std::move(undo));
    after =
        THistory::SizeOf(step.Edits[step.Edits.size() - 2]) + THistory::SizeOf(step.Edits.back());
  }
  step.End = Position();
  history_.Grown(before, after);
  doc_.Modified = true;
}

// Goes through Do and drops the reverse edit, so opening or closing a group adds no step here.
void TDocumentEditor::SetExpanded(std::int32_t group, bool expanded) {
  TCall call(*this);
  TEdit edit;
  edit.Kind = TEditKind::ekSetExpanded;
  edit.Group = group;
  edit.Value = expanded ? 1 : 0;
  edit.Position = Position();
  Do(std::move(edit));
}

void TDocumentEditor::SetPosition(TPosition position) {
  TCall call(*this);
  if (position == Position()) return;
  // Going elsewhere ends the typing run, so the next character starts a new step. The return above
  // leaves the run open when the position does not change.
  typingOpen_ = false;
  TEdit edit;
  edit.Kind = TEditKind::ekSetPosition;
  edit.Position = position;
  Do(std::move(edit));
}

void TDocumentEditor::SetSelection(TPosition record, std::int32_t selStart, std::int32_t selLength,
                                   bool backward) {
  TCall call(*this);
  TRecordRef r = RecordAt(doc_, record);
  // An empty selection has no direction. Clearing the flag before the comparison keeps a mere
  // caret from counting as a change.
  backward = backward && selLength > 0;
  if (r.SelStart == selStart && r.SelLength == selLength && SelectionBackward(record) == backward)
    return;
  TEdit edit;
  edit.Kind = TEditKind::ekSetSelection;
  edit.Group = record.Group;
  edit.Item = record.Item;
  edit.SelStart = selStart;
  edit.SelLength = selLength;
  edit.SelBackward = backward;
  edit.Position = Position();
  Do(std::move(edit));
}

}  // namespace folion
