#include "DocumentEditor.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "EditorInternals.h"

namespace folion {
TDocumentEditor::TDocumentEditor(TAppDocument& document) : doc_(document) {}

TDocumentEditor::~TDocumentEditor() = default;

// The list does not own its observers and does not look for duplicates: one added twice is told
// twice.
void TDocumentEditor::AddObserver(TEditObserver& observer) { observers_.push_back(&observer); }

void TDocumentEditor::RemoveObserver(TEditObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

void TDocumentEditor::Notify(const std::function<void(TEditObserver&)>& call) {
  // A copy: an observer may remove itself while it is told.
  const std::vector<TEditObserver*> observers = observers_;
  // Someone added or removed during this loop counts only from the next notification on.
  for (TEditObserver* observer : observers) call(*observer);
}

void TDocumentEditor::JoinNextRename(TPosition record) noexcept {
  renameJoins_ = depth_ == 0 && history_.AtNewest();
  renameRecord_ = record;
}

// One record at most is marked as backward, so setting another replaces it. Clearing touches the
// mark only when it belongs to this record.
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
  const bool join = renameJoins_ && edit.Kind == TEditKind::ekRename && depth_ == 0 &&
                    history_.AtNewest() && renameRecord_ == TPosition{edit.Group, edit.Item};
  renameJoins_ = false;
  TEdit undo = Do(std::move(edit));
  if (join) {
    TStep& step = history_.Newest();
    const std::size_t size = THistory::SizeOf(undo);
    step.Edits.push_back(std::move(undo));
    step.Modifies = step.Modifies || modifies;
    step.End = Position();
    history_.Grown(0, size);
    if (modifies) doc_.Modified = true;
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
  step.End = Position();
  const bool modifies = step.Modifies;
  history_.Push(std::move(step));
  if (modifies) doc_.Modified = true;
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
    history_.Clear();
    history_.LoseSavedPoint();
    doc_.Modified = true;
    throw;
  }
  step.Edits = std::move(inverses);
  step.End = Position();
}

bool TDocumentEditor::Undo() {
  TCall call(*this);
  if (depth_ > 0 || !CanUndo()) return false;
  typingOpen_ = false;
  renameJoins_ = false;
  Toggle(history_.ToUndo());
  history_.Undone();
  doc_.Modified = history_.Modified();
  return true;
}

bool TDocumentEditor::Redo() {
  TCall call(*this);
  if (depth_ > 0 || !CanRedo()) return false;
  typingOpen_ = false;
  renameJoins_ = false;
  Toggle(history_.ToRedo());
  history_.Redone();
  doc_.Modified = history_.Modified();
  return true;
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
  history_.Clear();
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
  history_.MarkSaved();
  // The saved point must lie between two steps.
  typingOpen_ = false;
  renameJoins_ = false;
  doc_.Modified = false;
  doc_.Named = named;
}

void TDocumentEditor::MarkUnsaved() {
  history_.LoseSavedPoint();
  doc_.Modified = true;
}

void TDocumentEditor::BeginStep() {
  // Only the outermost BeginStep starts collecting; nested ones just deepen the count, and their
  // edits land in the same step.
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
  // A scope in which nothing was recorded leaves no step, so it neither adds an empty undo nor
  // discards the steps that could be redone.
  if (!open_.Edits.empty()) {
    TStep step = std::move(open_);
    open_ = {};
    PushStep(std::move(step));
  }
}

}  // namespace folion
