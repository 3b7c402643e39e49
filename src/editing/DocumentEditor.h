#pragma once

// The one edit path of a document, and its undo history.
//
// Every change to a TAppDocument goes through its TDocumentEditor: the outline
// commands (AddGroup, AddPage, Rename, Delete, MoveUp, MoveDown, Drop,
// ChangeTag), text edits (ReplaceText: a byte range of a record's text),
// view state (SetExpanded, SetPosition, SetSelection) and the refill of New
// and Load (Reset, or Replace with a document built elsewhere). The editor
// applies the change, fits the position, keeps Modified and tells its
// observers. Nothing else writes the document: readers get it const.
//
// A change is a TEdit value (Edit.h): a kind, the indices it concerns and a
// payload. What each kind is, is its row in EditKinds.h.
// Observers hear of it in two ways, in this order:
//  - Begin/End of an insert, remove, move, change or reset, around the change
//    itself, in the terms a tree model needs;
//  - Applied(edit), once the change is complete: also when Undo, Redo or
//    Apply made it (then it is the edit they applied).
// Replay contract: Apply-ing the reported edits, in the order reported, to a
// document equal to this one before the first of them leaves it equal to
// this one (names, texts, carets, colours, expanded flags, position). An
// insert is reported without its record: when Applied runs, the record with
// all its content is in the document at the edit's place; copy it from there
// into TEdit::NewGroup / NewPage to replay it. A reset is likewise reported
// without content: the whole outline is in the document.
//
// History. Every command is one step; Undo and Redo walk the steps back and
// forth and restore the position (and, for text, the caret and selection)
// that belonged to each. View state is no step. TStepScope (or BeginStep and
// EndStep) makes everything inside one step, e.g. a replace-all. Typing
// merges: a ReplaceText with tiTyping joins the step before it while that
// was typing into the same record, less than MergePause ago, with no other
// step or record switch in between, unless it replaces a selection. tiSingle
// (paste, cut, delete) is always a step of its own. JoinNextRename lets the
// name given to a new record join the step that added it. Removed records move
// into the history; the bytes the history holds are bounded (HistoryLimit,
// beyond the document itself), the oldest steps going first. The steps and
// their bookkeeping are THistory's (History.h).
//
// Modified is true when a step that changes content (everything but a colour)
// lies between the saved point and the present. MarkSaved sets the saved
// point; Reset starts an empty history with the saved point at its start.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppDocument.h"
#include "Edit.h"
#include "History.h"
#include "OutlineRules.h"

namespace folion {

// What of a record a change concerns.
enum class TAspect : std::uint8_t { caName, caText, caTag, caExpanded, caSelection };

// A row of a list: List is a group's pages, or the group list when List is
// -1; Row is an index in that list. Named, as a pair of integers in either
// order would compile.
struct TListRow {
  std::int32_t List = -1;
  std::int32_t Row = -1;
};

// A record moving: To is the row it has once moved; From == To is a move
// onto its own place.
struct TRowMove {
  TListRow From;
  TListRow To;
};

class TEditObserver {
 public:
  virtual ~TEditObserver() = default;
  virtual void BeginInsert(TListRow /*at*/) {}
  virtual void EndInsert(TListRow /*at*/) {}
  virtual void BeginRemove(TListRow /*at*/) {}
  virtual void EndRemove(TListRow /*at*/) {}
  virtual void BeginMove(TRowMove /*move*/) {}
  virtual void EndMove(TRowMove /*move*/) {}
  virtual void BeginChange(TPosition /*record*/, TAspect /*aspect*/) {}
  virtual void EndChange(TPosition /*record*/, TAspect /*aspect*/) {}
  virtual void BeginReset() {}
  virtual void EndReset() {}
  virtual void Applied(const TEdit& /*edit*/) {}
  // The outermost call into the editor is returning: a good moment for a view
  // to catch up once with what it heard. Not when the call fails, except
  // for a reset whose fill failed.
  virtual void Settled() {}
};

enum class TTextInput : std::uint8_t { tiTyping, tiSingle };

// A text edit: Removed bytes at Offset of the record's text become Inserted.
struct TTextChange {
  TPosition Record;
  std::int32_t Offset = 0;
  std::int32_t Removed = 0;
  std::string Inserted;
  TTextInput Input = TTextInput::tiSingle;
  // The caret and selection afterwards; the caret after the insert when
  // SelStart is negative.
  std::int32_t SelStart = -1;
  std::int32_t SelLength = 0;
};

class TDocumentEditor final {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::size_t kDefaultHistoryLimit = THistory::kDefaultLimit;

  explicit TDocumentEditor(TAppDocument& document);
  ~TDocumentEditor();
  TDocumentEditor(const TDocumentEditor&) = delete;
  TDocumentEditor& operator=(const TDocumentEditor&) = delete;

  // Read only: every change goes through the calls below.
  const TAppDocument& Document() const noexcept { return doc_; }
  TPosition Position() const noexcept { return {doc_.CurrentGroup, doc_.CurrentItem}; }
  // True while a call into the editor runs (its observers are being told).
  bool Busy() const noexcept { return calls_ > 0; }

  void AddObserver(TEditObserver& observer);
  void RemoveObserver(TEditObserver& observer);

  // Commands. Each tests its precondition and otherwise does nothing
  // (returning false where it says whether it acted).
  // Appends the group and selects it.
  void AddGroup(std::unique_ptr<TFLDGroup> group);
  // Appends the page to the group and selects it.
  bool AddPage(std::int32_t group, std::unique_ptr<TFLDItem> page);
  void Rename(TPosition record, std::string name);
  // Deletes the record; the position stays at the same index, clamped to
  // what is left (a page's group when no page is left).
  bool Delete(TPosition record);
  bool MoveUp(TPosition record);
  bool MoveDown(TPosition record);
  // Moves dragged by the drop table; false when the table refuses.
  bool Drop(TPosition dragged, TPosition target);
  // Cycles a group's colour 0..5; not a change of content.
  bool ChangeTag(std::int32_t group);
  // Replaces the change's range of the record's text.
  void ReplaceText(TTextChange change);

  // View state: applied and reported, never a step, never Modified.
  void SetExpanded(std::int32_t group, bool expanded);
  void SetPosition(TPosition position);
  void SetSelection(TPosition record, std::int32_t selStart, std::int32_t selLength,
                    bool backward = false);
  // Whether the record's selection was last set with its caret at its start.
  bool SelectionBackward(TPosition record) const noexcept {
    return backwardRecord_ == record && !record.IsNone();
  }

  // Applies an edit as it was reported (a replay); a change of content
  // becomes one step.
  void Apply(TEdit edit);

  // New and Load: fill replaces the content; the views hear of a reset and
  // the history starts empty. When fill throws, the history is kept. The
  // fill is the one place outside the editor that writes the document.
  void Reset(const std::function<void(TAppDocument&)>& fill);
  // A Reset with a document built elsewhere (a kept version, a recovered
  // state, a journal's snapshot): its outline, position, file name and hash
  // take the place of this one's.
  void Replace(TAppDocument&& other);
  // The document is as on disk now: Modified false, Named as given.
  void MarkSaved(bool named);
  // The document is like no file on disk (a recovered state): Modified until
  // the next MarkSaved, whatever is undone.
  void MarkUnsaved();

  // One step for everything between BeginStep and the matching EndStep.
  void BeginStep();
  void EndStep();

  bool CanUndo() const noexcept { return history_.CanUndo(); }
  bool CanRedo() const noexcept { return history_.CanRedo(); }
  // With nothing to undo (redo) they do nothing and return false.
  bool Undo();
  bool Redo();
  // The next text edit starts a step of its own.
  void BreakTyping() noexcept { typingOpen_ = false; }
  // A Rename of record that comes next, with no other step before it, joins
  // the last step: a new group or page and the name typed for it at once
  // are undone together.
  void JoinNextRename(TPosition record) noexcept;

  std::size_t StepCount() const noexcept { return history_.Count(); }
  std::size_t HistoryBytes() const noexcept { return history_.Bytes(); }
  std::size_t HistoryLimit() const noexcept { return history_.Limit(); }
  void SetHistoryLimit(std::size_t bytes) { history_.SetLimit(bytes); }
  std::chrono::milliseconds MergePause() const noexcept { return pause_; }
  void SetClock(TClock clock) { clock_ = std::move(clock); }

 private:
  using TStep = THistory::TStep;
  class TCall;

  // Applies one edit, reports it and returns the edit that undoes it.
  TEdit Do(TEdit edit);
  // Do's kinds of edit; each fills in the undo beside applying.
  void ApplyInsert(TEdit& edit, TEdit& undo);
  void ApplyRemove(const TEdit& edit, TEdit& undo);
  void ApplyMove(const TEdit& edit, TEdit& undo);
  void ApplyRename(const TEdit& edit, TEdit& undo);
  void ApplyText(const TEdit& edit, TEdit& undo);
  void ApplyGroupFlag(const TEdit& edit, TEdit& undo);
  void ApplySelection(const TEdit& edit, TEdit& undo);
  // Folds a typed edit into the last step of typing.
  void JoinTyping(TEdit edit);
  // Applies and records a step; it is Modified as its kind says.
  void Record(TEdit edit);
  bool MoveBy(TPosition record, std::int32_t step);
  // Sets the record's direction; returns the one it had.
  bool SwapBackward(TPosition record, bool backward);
  void PushStep(TStep step);
  void Toggle(TStep& step);
  void Notify(const std::function<void(TEditObserver&)>& call);

  TAppDocument& doc_;
  std::vector<TEditObserver*> observers_;
  THistory history_;
  int depth_ = 0;  // open BeginStep calls
  int calls_ = 0;  // nesting of public calls, for Settled
  TStep open_;     // the step BeginStep collects
  bool typingOpen_ = false;
  TPosition typingRecord_;
  bool renameJoins_ = false;
  TPosition renameRecord_;
  std::chrono::steady_clock::time_point typingTime_{};
  std::chrono::milliseconds pause_{1000};
  TClock clock_;
  // The record whose selection runs backwards, if any.
  TPosition backwardRecord_;
};

// BeginStep on construction, EndStep on every way out.
class TStepScope final {
 public:
  explicit TStepScope(TDocumentEditor& editor) : editor_(editor) { editor_.BeginStep(); }
  ~TStepScope() { editor_.EndStep(); }
  TStepScope(const TStepScope&) = delete;
  TStepScope& operator=(const TStepScope&) = delete;

 private:
  TDocumentEditor& editor_;
};

}  // namespace folion
