#pragma once

// The undo history of one document: steps, the point where it was saved and
// a bound on the bytes it holds. It keeps the edits; applying them is the
// editor's.

#include <cstddef>
#include <deque>
#include <vector>

#include "Edit.h"

namespace folion {

class THistory final {
 public:
  struct TStep {
    // What undoes (or, once undone, redoes) the step, to apply last first.
    std::vector<TEdit> Edits;
    // It changes content: a document with it between the saved point and
    // the present is Modified.
    bool Modifies = false;
    std::size_t Bytes = 0;
    // The position as the step leaves it (done) or as undoing left it.
    TPosition End;
  };

  static constexpr std::size_t kDefaultLimit = std::size_t{256} << 20;

  // What an edit holds in the history, its records included.
  static std::size_t SizeOf(const TEdit& edit);

  std::size_t Count() const noexcept { return steps_.size(); }
  bool CanUndo() const noexcept { return done_ > 0; }
  bool CanRedo() const noexcept { return done_ < steps_.size(); }
  // Something is done and nothing undone: the newest step may still grow.
  bool AtNewest() const noexcept { return done_ > 0 && done_ == steps_.size(); }
  std::size_t Bytes() const noexcept { return bytes_; }
  std::size_t Limit() const noexcept { return limit_; }

  // Adds a step after the done ones; the undone ones are gone for good.
  void Push(TStep step);
  // The newest done step, to grow (AtNewest must hold); Grown tells the
  // history by how much it did.
  TStep& Newest() { return steps_[done_ - 1]; }
  void Grown(std::size_t before, std::size_t after);
  // The step Undo (Redo) toggles; Undone (Redone) once it has been, with
  // its edits replaced by their inverses.
  TStep& ToUndo() { return steps_[done_ - 1]; }
  TStep& ToRedo() { return steps_[done_]; }
  void Undone();
  void Redone();

  // Whether a step that changes content lies between the saved point and
  // the present; always once the saved point is lost.
  bool Modified() const;
  void MarkSaved() noexcept { saved_ = done_; }
  // No state in the history is the one on disk.
  void LoseSavedPoint() noexcept { saved_ = kLost; }
  // Empty, the saved point at its start.
  void Clear();
  // Drops the oldest steps beyond the limit; the newest is kept however large.
  void SetLimit(std::size_t bytes);

 private:
  void Trim();
  void Recount(TStep& step);

  // steps_[0, done_) are done, the rest undone.
  std::deque<TStep> steps_;
  std::size_t done_ = 0;
  // The number of done steps at the saved point; kLost when it is gone.
  static constexpr std::size_t kLost = static_cast<std::size_t>(-1);
  std::size_t saved_ = 0;
  std::size_t bytes_ = 0;
  std::size_t limit_ = kDefaultLimit;
};

}  // namespace folion
