#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace folion {

// "List index out of bounds (%d)".
class EListError : public std::runtime_error {
 public:
  explicit EListError(std::int32_t index);
};

// An ordered list that owns its elements. A bad index raises EListError and
// leaves the list unchanged.
template <class T>
class TOwnedList {
 public:
  TOwnedList() = default;
  TOwnedList(const TOwnedList&) = delete;
  TOwnedList& operator=(const TOwnedList&) = delete;
  TOwnedList(TOwnedList&&) noexcept = default;
  TOwnedList& operator=(TOwnedList&&) noexcept = default;

  // A const list hands out const elements: a reader cannot write through it.
  const T& Get(std::int32_t index) const {
    Check(index, Count() - 1);
    return *elements_[static_cast<std::size_t>(index)];
  }
  T& Get(std::int32_t index) {
    Check(index, Count() - 1);
    return *elements_[static_cast<std::size_t>(index)];
  }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(elements_.size()); }

  void Insert(std::int32_t index, std::unique_ptr<T> element) {
    Check(index, Count());
    elements_.insert(elements_.begin() + index, std::move(element));
  }
  void Add(std::unique_ptr<T> element) { elements_.push_back(std::move(element)); }
  // Copies of other's elements added at the end: a deep copy of a list of
  // plain records (T copyable), which the list itself never makes unasked.
  void AddCopiesOf(const TOwnedList& other) {
    for (const auto& element : other.elements_) elements_.push_back(std::make_unique<T>(*element));
  }
  void Exchange(std::int32_t index1, std::int32_t index2) {
    Check(index1, Count() - 1);
    Check(index2, Count() - 1);
    std::swap(elements_[static_cast<std::size_t>(index1)],
              elements_[static_cast<std::size_t>(index2)]);
  }
  void Delete(std::int32_t index) {
    Check(index, Count() - 1);
    elements_.erase(elements_.begin() + index);
  }
  void Clear() noexcept { elements_.clear(); }
  // Removes the element and hands it to the caller instead of destroying it.
  std::unique_ptr<T> Take(std::int32_t index) {
    Check(index, Count() - 1);
    std::unique_ptr<T> element = std::move(elements_[static_cast<std::size_t>(index)]);
    elements_.erase(elements_.begin() + index);
    return element;
  }

 private:
  static void Check(std::int32_t index, std::int32_t last) {
    if (index < 0 || index > last) throw EListError(index);
  }
  std::vector<std::unique_ptr<T>> elements_;
};

}  // namespace folion
