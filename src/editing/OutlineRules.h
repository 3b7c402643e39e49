#pragma once

#include <cstdint>

#include "FLDocumentObjects.h"

namespace folion {

// True when the outline has a node at the position (never for none).
bool HasNode(const TFLDGroups& groups, TPosition position) noexcept;

// Absolute index: every node in display order, the pages of collapsed groups
// included. None and positions without a node count as -1.
std::int32_t NodeCount(const TFLDGroups& groups) noexcept;
std::int32_t AbsoluteIndex(const TFLDGroups& groups, TPosition position) noexcept;
// None when the index is outside 0 .. NodeCount - 1.
TPosition PositionAtAbsolute(const TFLDGroups& groups, std::int32_t index) noexcept;
// The neighbours for the previous/next node commands; none when there is none.
TPosition PreviousPosition(const TFLDGroups& groups, TPosition selected) noexcept;
TPosition NextPosition(const TFLDGroups& groups, TPosition selected) noexcept;

// Whether a node dragged inside the tree may be dropped on target (none: the
// empty space below the last node). A drop never makes a third level.
bool DropAccepted(TPosition dragged, TPosition target) noexcept;

// How an accepted drop moves a record: a copy goes in at InsertIndex of the
// target list, then the original leaves the source list at RemoveIndex (both
// counted in the lists as they are at that moment). A list is a group's pages,
// or the group list when its group is -1.
struct TDropPlan {
  std::int32_t TargetList = -1;
  std::int32_t InsertIndex = 0;
  std::int32_t SourceList = -1;
  std::int32_t RemoveIndex = 0;
  TPosition NewPosition;
};

// The plan for dropping dragged on target; the two must be accepted.
// NewPosition is also where the dragged record is once moved.
TDropPlan PlanDrop(const TFLDGroups& groups, TPosition dragged, TPosition target);

}  // namespace folion
