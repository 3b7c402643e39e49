#include "DocumentEditor.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace folion {
namespace {

struct TRecordRef {
  std::string& Name;
  std::string& Text;
  std::int32_t& SelStart;
  std::int32_t& SelLength;
};

TRecordRef RecordAt(TAppDocument& document, TPosition position) {
  TFLDGroup& group = document.Groups.Get(position.Group);
  if (position.Item == -1) return {group.Name, group.Text, group.SelStart, group.SelLength};
  TFLDItem& page = group.Items.Get(position.Item);
  return {page.Name, page.Text, page.SelStart, page.SelLength};
}

void CheckIndex(std::int32_t index, std::int32_t last) {
  if (index < 0 || index > last) throw EListError(index);
}

std::int32_t Pages(const TAppDocument& document, std::int32_t group) {
  return document.Groups.Get(group).Items.Count();
}

std::size_t SizeOfPage(const TFLDItem& page) {
  return sizeof(TFLDItem) + page.Name.capacity() + page.Text.capacity();
}

std::size_t SizeOfGroup(const TFLDGroup& group) {
  std::size_t size = sizeof(TFLDGroup) + group.Name.capacity() + group.Text.capacity();
  for (std::int32_t i = 0; i < group.Items.Count(); ++i) size += SizeOfPage(group.Items.Get(i));
  return size;
}

// Where a position is once a group has moved from one index to another.
TPosition FitGroupMove(TPosition p, std::int32_t from, std::int32_t to) {
  if (p.IsNone()) return p;
  if (p.Group == from) {
    p.Group = to;
  } else if (from < p.Group && p.Group <= to) {
    --p.Group;
  } else if (to <= p.Group && p.Group < from) {
    ++p.Group;
  }
  return p;
}

TPosition FitPageMove(TPosition p, TPosition from, TPosition to) {
  if (p == from) return to;
  if (!p.IsPage()) return p;
  if (p.Group == from.Group && p.Item > from.Item) --p.Item;
  if (p.Group == to.Group && p.Item >= to.Item) ++p.Item;
  return p;
}

}  // namespace

// Every public entry point holds one: observers hear Settled when the
// outermost returns normally with no step open.
class TDocumentEditor::TCall final {
 public:
  explicit TCall(TDocumentEditor& editor)
      : editor_(editor), exceptions_(std::uncaught_exceptions()) {
    ++editor_.calls_;
  }
  ~TCall() noexcept(false) {
    if (--editor_.calls_ == 0 && editor_.depth_ == 0 && std::uncaught_exceptions() == exceptions_) {
      editor_.Notify([](TEditObserver& observer) { observer.Settled(); });
    }
  }
  TCall(const TCall&) = delete;
  TCall& operator=(const TCall&) = delete;

 private:
  TDocumentEditor& editor_;
  int exceptions_;
};

TDocumentEditor::TDocumentEditor(TAppDocument& document) : doc_(document) {}

TDocumentEditor::~TDocumentEditor() = default;

void TDocumentEditor::AddObserver(TEditObserver& observer) { observers_.push_back(&observer); }

void TDocumentEditor::RemoveObserver(TEditObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void TDocumentEditor::Notify(const std::function<void(TEditObserver&)>& call) {
  // A copy: an observer may remove itself while it is told.
  const std::vector<TEditObserver*> observers = observers_;
  for (TEditObserver* observer : observers) call(*observer);
}

std::size_t TDocumentEditor::SizeOf(const TEdit& edit) {
  std::size_t size = sizeof(TEdit) + edit.Bytes.capacity();
  if (edit.NewGroup) size += SizeOfGroup(*edit.NewGroup);
  if (edit.NewPage) size += SizeOfPage(*edit.NewPage);
  return size;
}

TEdit TDocumentEditor::Do(TEdit edit) {
  TEdit undo;
  undo.Position = Position();
  undo.Group = edit.Group;
  undo.Item = edit.Item;
  const TPosition record{edit.Group, edit.Item};
  // Indices shift: the direction does not follow its record.
  if (edit.Kind <= TEditKind::ekMovePage) backwardRecord_ = {};
  switch (edit.Kind) {
    case TEditKind::ekInsertGroup: {
      if (!edit.NewGroup) throw std::invalid_argument("an insert without its group");
      CheckIndex(edit.Group, doc_.Groups.Count());
      Notify([&](TEditObserver& o) { o.BeginInsert(-1, edit.Group); });
      doc_.Groups.Insert(edit.Group, std::move(edit.NewGroup));
      Notify([&](TEditObserver& o) { o.EndInsert(-1, edit.Group); });
      undo.Kind = TEditKind::ekRemoveGroup;
      break;
    }
    case TEditKind::ekInsertPage: {
      if (!edit.NewPage) throw std::invalid_argument("an insert without its page");
      TFLDItems& items = doc_.Groups.Get(edit.Group).Items;
      CheckIndex(edit.Item, items.Count());
      Notify([&](TEditObserver& o) { o.BeginInsert(edit.Group, edit.Item); });
      items.Insert(edit.Item, std::move(edit.NewPage));
      Notify([&](TEditObserver& o) { o.EndInsert(edit.Group, edit.Item); });
      undo.Kind = TEditKind::ekRemovePage;
      break;
    }
    case TEditKind::ekRemoveGroup: {
      doc_.Groups.Get(edit.Group);  // a bad index fails before anyone hears of it
      Notify([&](TEditObserver& o) { o.BeginRemove(-1, edit.Group); });
      undo.NewGroup = doc_.Groups.Take(edit.Group);
      Notify([&](TEditObserver& o) { o.EndRemove(-1, edit.Group); });
      undo.Kind = TEditKind::ekInsertGroup;
      break;
    }
    case TEditKind::ekRemovePage: {
      TFLDItems& items = doc_.Groups.Get(edit.Group).Items;
      items.Get(edit.Item);
      Notify([&](TEditObserver& o) { o.BeginRemove(edit.Group, edit.Item); });
      undo.NewPage = items.Take(edit.Item);
      Notify([&](TEditObserver& o) { o.EndRemove(edit.Group, edit.Item); });
      undo.Kind = TEditKind::ekInsertPage;
      break;
    }
    case TEditKind::ekMoveGroup: {
      doc_.Groups.Get(edit.Group);
      CheckIndex(edit.ToGroup, doc_.Groups.Count() - 1);
      Notify([&](TEditObserver& o) { o.BeginMove(-1, edit.Group, -1, edit.ToGroup); });
      doc_.Groups.Insert(edit.ToGroup, doc_.Groups.Take(edit.Group));
      Notify([&](TEditObserver& o) { o.EndMove(-1, edit.Group, -1, edit.ToGroup); });
      undo.Kind = TEditKind::ekMoveGroup;
      undo.Group = edit.ToGroup;
      undo.ToGroup = edit.Group;
      break;
    }
    case TEditKind::ekMovePage: {
      TFLDItems& from = doc_.Groups.Get(edit.Group).Items;
      from.Get(edit.Item);
      TFLDItems& to = doc_.Groups.Get(edit.ToGroup).Items;
      CheckIndex(edit.ToItem, &from == &to ? to.Count() - 1 : to.Count());
      Notify(
          [&](TEditObserver& o) { o.BeginMove(edit.Group, edit.Item, edit.ToGroup, edit.ToItem); });
      to.Insert(edit.ToItem, from.Take(edit.Item));
      Notify(
          [&](TEditObserver& o) { o.EndMove(edit.Group, edit.Item, edit.ToGroup, edit.ToItem); });
      undo.Kind = TEditKind::ekMovePage;
      undo.Group = edit.ToGroup;
      undo.Item = edit.ToItem;
      undo.ToGroup = edit.Group;
      undo.ToItem = edit.Item;
      break;
    }
    case TEditKind::ekRename: {
      TRecordRef r = RecordAt(doc_, record);
      Notify([&](TEditObserver& o) { o.BeginChange(record, TAspect::caName); });
      undo.Bytes = std::move(r.Name);
      r.Name = edit.Bytes;
      Notify([&](TEditObserver& o) { o.EndChange(record, TAspect::caName); });
      undo.Kind = TEditKind::ekRename;
      break;
    }
    case TEditKind::ekReplaceText: {
      TRecordRef r = RecordAt(doc_, record);
      if (edit.Offset < 0 || edit.Removed < 0 ||
          std::size_t{static_cast<std::uint32_t>(edit.Offset)} +
                  static_cast<std::uint32_t>(edit.Removed) >
              r.Text.size()) {
        throw std::out_of_range("text range outside the record");
      }
      const auto offset = static_cast<std::size_t>(edit.Offset);
      const auto removed = static_cast<std::size_t>(edit.Removed);
      Notify([&](TEditObserver& o) { o.BeginChange(record, TAspect::caText); });
      undo.Bytes.assign(r.Text, offset, removed);
      r.Text.replace(offset, removed, edit.Bytes);
      undo.SelStart = r.SelStart;
      undo.SelLength = r.SelLength;
      undo.SelBackward = SwapBackward(record, edit.SelBackward);
      r.SelStart = edit.SelStart;
      r.SelLength = edit.SelLength;
      Notify([&](TEditObserver& o) { o.EndChange(record, TAspect::caText); });
      undo.Kind = TEditKind::ekReplaceText;
      undo.Offset = edit.Offset;
      undo.Removed = static_cast<std::int32_t>(edit.Bytes.size());
      break;
    }
    case TEditKind::ekSetTag:
    case TEditKind::ekSetExpanded: {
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
      undo.Item = -1;
      break;
    }
    case TEditKind::ekSetSelection: {
      TRecordRef r = RecordAt(doc_, record);
      Notify([&](TEditObserver& o) { o.BeginChange(record, TAspect::caSelection); });
      undo.SelStart = std::exchange(r.SelStart, edit.SelStart);
      undo.SelLength = std::exchange(r.SelLength, edit.SelLength);
      undo.SelBackward = SwapBackward(record, edit.SelBackward);
      Notify([&](TEditObserver& o) { o.EndChange(record, TAspect::caSelection); });
      undo.Kind = TEditKind::ekSetSelection;
      break;
    }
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

void TDocumentEditor::JoinNextRename(TPosition record) noexcept {
  renameJoins_ = depth_ == 0 && done_ > 0 && done_ == steps_.size();
  renameRecord_ = record;
}

bool TDocumentEditor::SwapBackward(TPosition record, bool backward) {
  const bool was = SelectionBackward(record);
  if (backward) {
    backwardRecord_ = record;
  } else if (was) {
    backwardRecord_ = {};
  }
  return was;
}

void TDocumentEditor::Record(TEdit edit, bool modifies) {
  typingOpen_ = false;
  const bool join = renameJoins_ && edit.Kind == TEditKind::ekRename && depth_ == 0 && done_ > 0 &&
                    done_ == steps_.size() && renameRecord_ == TPosition{edit.Group, edit.Item};
  renameJoins_ = false;
  TEdit undo = Do(std::move(edit));
  if (join) {
    TStep& step = steps_.back();
    const std::size_t size = SizeOf(undo);
    step.Edits.push_back(std::move(undo));
    step.Bytes += size;
    bytes_ += size;
    step.Modifies = step.Modifies || modifies;
    step.End = Position();
    if (modifies) doc_.Modified = true;
    Trim();
    return;
  }
  if (depth_ > 0) {
    open_.Edits.push_back(std::move(undo));
    open_.Modifies = open_.Modifies || modifies;
    return;
  }
  TStep step;
  step.Edits.push_back(std::move(undo));
  step.Modifies = modifies;
  PushStep(std::move(step));
}

void TDocumentEditor::PushStep(TStep step) {
  // A new step ends the way forward: what was undone cannot be redone.
  while (steps_.size() > done_) {
    bytes_ -= steps_.back().Bytes;
    steps_.pop_back();
  }
  if (saved_ != kLost && saved_ > done_) saved_ = kLost;
  step.Bytes = 0;
  for (const TEdit& edit : step.Edits) step.Bytes += SizeOf(edit);
  step.End = Position();
  bytes_ += step.Bytes;
  const bool modifies = step.Modifies;
  steps_.push_back(std::move(step));
  ++done_;
  if (modifies) doc_.Modified = true;
  Trim();
}

void TDocumentEditor::Trim() {
  // The newest step stays, however large: it is the one most likely wanted back.
  while (bytes_ > limit_ && done_ > 1) {
    bytes_ -= steps_.front().Bytes;
    steps_.pop_front();
    --done_;
    if (saved_ != kLost) saved_ = saved_ == 0 ? kLost : saved_ - 1;
  }
}

void TDocumentEditor::Toggle(TStep& step) {
  // The edits run from where the step left the position, so that what they
  // return (to toggle the step back) carries the right positions too.
  doc_.CurrentGroup = step.End.Group;
  doc_.CurrentItem = step.End.Item;
  std::vector<TEdit> inverses;
  inverses.reserve(step.Edits.size());
  try {
    for (auto edit = step.Edits.rbegin(); edit != step.Edits.rend(); ++edit) {
      inverses.push_back(Do(std::move(*edit)));
    }
  } catch (...) {
    // Only a document changed behind the editor's back gets here; what the
    // history holds no longer fits it.
    steps_.clear();
    done_ = 0;
    saved_ = kLost;
    bytes_ = 0;
    doc_.Modified = true;
    throw;
  }
  step.Edits = std::move(inverses);
  step.End = Position();
  bytes_ -= step.Bytes;
  step.Bytes = 0;
  for (const TEdit& edit : step.Edits) step.Bytes += SizeOf(edit);
  bytes_ += step.Bytes;
}

void TDocumentEditor::UpdateModified() {
  if (saved_ == kLost) {
    doc_.Modified = true;
    return;
  }
  const std::size_t from = std::min(saved_, done_);
  const std::size_t to = std::max(saved_, done_);
  bool modified = false;
  for (std::size_t i = from; i < to && !modified; ++i) modified = steps_[i].Modifies;
  doc_.Modified = modified;
}

bool TDocumentEditor::Undo() {
  TCall call(*this);
  if (depth_ > 0 || !CanUndo()) return false;
  typingOpen_ = false;
  renameJoins_ = false;
  Toggle(steps_[done_ - 1]);
  --done_;
  UpdateModified();
  return true;
}

bool TDocumentEditor::Redo() {
  TCall call(*this);
  if (depth_ > 0 || !CanRedo()) return false;
  typingOpen_ = false;
  renameJoins_ = false;
  Toggle(steps_[done_]);
  ++done_;
  UpdateModified();
  return true;
}

void TDocumentEditor::SetHistoryLimit(std::size_t bytes) {
  limit_ = bytes;
  Trim();
}

void TDocumentEditor::AddGroup(std::unique_ptr<TFLDGroup> group) {
  TCall call(*this);
  TEdit edit;
  edit.Kind = TEditKind::ekInsertGroup;
  edit.Group = doc_.Groups.Count();
  edit.NewGroup = std::move(group);
  edit.Position = {edit.Group, -1};
  Record(std::move(edit), true);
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
  Record(std::move(edit), true);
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
  Record(std::move(edit), true);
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
  Record(std::move(edit), true);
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
  Record(std::move(edit), true);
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
  Record(std::move(edit), true);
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
  Record(std::move(edit), false);
  return true;
}

void TDocumentEditor::ReplaceText(TPosition record, std::int32_t offset, std::int32_t removed,
                                  std::string inserted, TTextInput input, std::int32_t selStart,
                                  std::int32_t selLength) {
  TCall call(*this);
  const auto now = clock_ ? clock_() : std::chrono::steady_clock::now();
  // Typing over a selection (select all, then type) starts a step of its own.
  const bool replacesSelection = removed > 0 && !inserted.empty();
  const bool merge = input == TTextInput::tiTyping && typingOpen_ && depth_ == 0 && done_ > 0 &&
                     done_ == steps_.size() && typingRecord_ == record &&
                     now - typingTime_ < pause_ && !replacesSelection;
  TEdit edit;
  edit.Kind = TEditKind::ekReplaceText;
  edit.Group = record.Group;
  edit.Item = record.Item;
  edit.Offset = offset;
  edit.Removed = removed;
  if (selStart < 0) {
    selStart = offset + static_cast<std::int32_t>(inserted.size());
    selLength = 0;
  }
  edit.SelStart = selStart;
  edit.SelLength = selLength;
  edit.Bytes = std::move(inserted);
  edit.Position = Position();
  if (!merge) {
    Record(std::move(edit), true);
  } else {
    TEdit undo = Do(std::move(edit));
    TStep& step = steps_.back();
    TEdit& last = step.Edits.back();
    const std::size_t before = SizeOf(last);
    if (last.Kind == TEditKind::ekReplaceText && last.Group == undo.Group &&
        last.Item == undo.Item && undo.Bytes.empty() && last.Offset + last.Removed == undo.Offset) {
      // One more character typed after the last: one range to take out.
      last.Removed += undo.Removed;
    } else if (last.Kind == TEditKind::ekReplaceText && last.Group == undo.Group &&
               last.Item == undo.Item && last.Removed == 0 && undo.Removed == 0 &&
               undo.Offset + static_cast<std::int32_t>(undo.Bytes.size()) == last.Offset) {
      // One more character rubbed out before the last: one text to put back.
      last.Offset = undo.Offset;
      last.Bytes.insert(0, undo.Bytes);
    } else {
      step.Edits.push_back(std::move(undo));
      bytes_ -= before;
      step.Bytes -= before;
      const std::size_t both =
          SizeOf(step.Edits[step.Edits.size() - 2]) + SizeOf(step.Edits.back());
      step.Bytes += both;
      bytes_ += both;
      step.End = Position();
      doc_.Modified = true;
      Trim();
      typingOpen_ = true;
      typingRecord_ = record;
      typingTime_ = now;
      return;
    }
    const std::size_t after = SizeOf(last);
    step.Bytes = step.Bytes - before + after;
    bytes_ = bytes_ - before + after;
    step.End = Position();
    doc_.Modified = true;
    Trim();
  }
  typingOpen_ = input == TTextInput::tiTyping && depth_ == 0;
  typingRecord_ = record;
  typingTime_ = now;
}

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

void TDocumentEditor::Apply(TEdit edit) {
  TCall call(*this);
  switch (edit.Kind) {
    case TEditKind::ekSetExpanded:
    case TEditKind::ekSetSelection:
    case TEditKind::ekSetPosition:
      if (!(edit.Position == Position())) typingOpen_ = false;
      Do(std::move(edit));
      return;
    case TEditKind::ekReset:
      throw std::invalid_argument("a reset is made by Reset");
    default: {
      const bool modifies = edit.Kind != TEditKind::ekSetTag;
      Record(std::move(edit), modifies);
    }
  }
}

void TDocumentEditor::Reset(const std::function<void(TAppDocument&)>& fill) {
  TCall call(*this);
  Notify([](TEditObserver& o) { o.BeginReset(); });
  try {
    fill(doc_);
  } catch (...) {
    // The views have let go of everything; they show the document as it
    // stayed before the error goes on.
    Notify([](TEditObserver& o) { o.EndReset(); });
    if (calls_ == 1) Notify([](TEditObserver& o) { o.Settled(); });
    throw;
  }
  steps_.clear();
  done_ = 0;
  saved_ = 0;
  bytes_ = 0;
  open_ = {};
  typingOpen_ = false;
  renameJoins_ = false;
  backwardRecord_ = {};
  doc_.Modified = false;
  Notify([](TEditObserver& o) { o.EndReset(); });
  TEdit edit;
  edit.Kind = TEditKind::ekReset;
  edit.Position = Position();
  Notify([&](TEditObserver& o) { o.Applied(edit); });
}

void TDocumentEditor::MarkSaved(bool named) {
  saved_ = done_;
  // The saved point must lie between two steps.
  typingOpen_ = false;
  renameJoins_ = false;
  doc_.Modified = false;
  doc_.Named = named;
}

void TDocumentEditor::MarkUnsaved() {
  saved_ = kLost;
  doc_.Modified = true;
}

void TDocumentEditor::BeginStep() {
  if (depth_++ == 0) {
    open_ = {};
    typingOpen_ = false;
  }
}

void TDocumentEditor::EndStep() {
  if (depth_ == 0) return;
  TCall call(*this);
  if (--depth_ > 0) return;
  typingOpen_ = false;
  if (!open_.Edits.empty()) {
    TStep step = std::move(open_);
    open_ = {};
    PushStep(std::move(step));
  }
}

}  // namespace folion
