#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace folion {

// "List index out of bounds (%d)".
class EListError : public std::runtime_error {
 public:
  explicit EListError(std::int32_t index);
};

// A page. Names and texts are Windows-1250 bytes; line breaks are CR LF.
struct TFLDItem {
  std::string Name;
  std::string Text;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
};

// An ordered list that owns its elements. A bad index raises EListError and
// leaves the list unchanged.
template <class T>
class TFLDList {
 public:
  TFLDList() = default;
  TFLDList(const TFLDList&) = delete;
  TFLDList& operator=(const TFLDList&) = delete;
  TFLDList(TFLDList&&) noexcept = default;
  TFLDList& operator=(TFLDList&&) noexcept = default;

  T& Get(std::int32_t index) const {
    Check(index, Count() - 1);
    return *elements_[static_cast<std::size_t>(index)];
  }
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(elements_.size()); }

  void Insert(std::int32_t index, std::unique_ptr<T> element) {
    Check(index, Count());
    elements_.insert(elements_.begin() + index, std::move(element));
  }
  void Add(std::unique_ptr<T> element) { elements_.push_back(std::move(element)); }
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

class TFLDItems final : public TFLDList<TFLDItem> {};

// A group: a record of its own plus its pages.
struct TFLDGroup {
  std::string Name;
  bool Expanded = false;
  // Icon colour; any byte a file delivers is kept.
  std::uint8_t Tag = 0;
  std::string Text;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
  TFLDItems Items;
};

class TFLDGroups final : public TFLDList<TFLDGroup> {};

std::unique_ptr<TFLDItem> CloneItem(const TFLDItem& item);
std::unique_ptr<TFLDGroup> CloneGroup(const TFLDGroup& group);

}  // namespace folion
