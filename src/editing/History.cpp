#include "History.h"

#include <algorithm>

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

std::size_t THistory::SizeOf(const TEdit& edit) {
  std::size_t size = sizeof(TEdit) + edit.Bytes.capacity();
  if (edit.NewGroup) size += SizeOfGroup(*edit.NewGroup);
  if (edit.NewPage) size += SizeOfPage(*edit.NewPage);
  return size;
}

void THistory::Recount(TStep& step) {
  bytes_ -= step.Bytes;
  step.Bytes = 0;
  for (const TEdit& edit : step.Edits) step.Bytes += SizeOf(edit);
  bytes_ += step.Bytes;
}

void THistory::Push(TStep step) {
  // A new step ends the way forward: what was undone cannot be redone.
  while (steps_.size() > done_) {
    bytes_ -= steps_.back().Bytes;
    steps_.pop_back();
  }
  if (saved_ != kLost && saved_ > done_) saved_ = kLost;
  step.Bytes = 0;
  Recount(step);
  steps_.push_back(std::move(step));
  ++done_;
  Trim();
}

void THistory::Grown(std::size_t before, std::size_t after) {
  TStep& step = Newest();
  step.Bytes = step.Bytes - before + after;
  bytes_ = bytes_ - before + after;
  Trim();
}

void THistory::Undone() {
  Recount(ToUndo());
  --done_;
}

void THistory::Redone() {
  Recount(ToRedo());
  ++done_;
}

bool THistory::Modified() const {
  if (saved_ == kLost) return true;
  const std::size_t from = std::min(saved_, done_);
  const std::size_t to = std::max(saved_, done_);
  for (std::size_t i = from; i < to; ++i)
    if (steps_[i].Modifies) return true;
  return false;
}

void THistory::Clear() {
  steps_.clear();
  done_ = 0;
  saved_ = 0;
  bytes_ = 0;
}

void THistory::SetLimit(std::size_t bytes) {
  limit_ = bytes;
  Trim();
}

void THistory::Trim() {
  // The newest step stays, however large: it is the one most likely wanted back.
  while (bytes_ > limit_ && done_ > 1) {
    bytes_ -= steps_.front().Bytes;
    steps_.pop_front();
    --done_;
    if (saved_ != kLost) saved_ = saved_ == 0 ? kLost : saved_ - 1;
  }
}

}  // namespace folion
