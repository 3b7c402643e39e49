#include "DocumentEditor.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "EditorInternals.h"

namespace folion {
namespace {

std::size_t SizeOfPage(const TFLDItem& page) {
  return sizeof(TFLDItem) + page.Name.capacity() + page.Text.capacity();
}

std::size_t SizeOfGroup(const TFLDGroup& group) {
  std::size_t size = sizeof(TFLDGroup) + group.Name.capacity() + group.Text.capacity();
  for (std::int32_t i = 0; i < group.Items.Count(); ++i) size += SizeOfPage(group.Items.Get(i));
  return size;
}

}  // namespace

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

void TDocumentEditor::Record(TEdit edit) {
  typingOpen_ = false;
  const bool modifies = KindTraits(edit.Kind).ChangesContent;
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

void TDocumentEditor::Apply(TEdit edit) {
  TCall call(*this);
  if (edit.Kind == TEditKind::ekReset) throw std::invalid_argument("a reset is made by Reset");
  const TEditKindTraits& kind = KindTraits(edit.Kind);
  if (kind.ViewState) {
    if (!(edit.Position == Position())) typingOpen_ = false;
    Do(std::move(edit));
    return;
  }
  Record(std::move(edit));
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

void TDocumentEditor::Replace(TAppDocument&& other) {
  Reset([&](TAppDocument& document) {
    document.Groups = std::move(other.Groups);
    document.CurrentGroup = other.CurrentGroup;
    document.CurrentItem = other.CurrentItem;
    document.SetFileName(other.FileName);
    document.FileHash = other.FileHash;
  });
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
