#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OwnedList.h"

namespace folion {

// A page. Names and texts are Windows-1250 bytes; line breaks are CR LF.
struct TFLDItem {
  std::string Name;
  std::string Text;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
};

class TFLDItems final : public TOwnedList<TFLDItem> {};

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

class TFLDGroups final : public TOwnedList<TFLDGroup> {};

// A place in the outline as the document counts it: Group -1 is nothing,
// Item -1 the group itself.
struct TPosition {
  std::int32_t Group = -1;
  std::int32_t Item = -1;

  bool IsNone() const noexcept { return Group == -1; }
  bool IsGroup() const noexcept { return Group != -1 && Item == -1; }
  bool IsPage() const noexcept { return Group != -1 && Item != -1; }
  friend bool operator==(const TPosition&, const TPosition&) = default;
};

std::unique_ptr<TFLDItem> CloneItem(const TFLDItem& item);
std::unique_ptr<TFLDGroup> CloneGroup(const TFLDGroup& group);

}  // namespace folion
