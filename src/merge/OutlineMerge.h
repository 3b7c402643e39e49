#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AppDocument.h"
#include "FLDocumentObjects.h"

namespace folion {

// Every conflict the merge leaves in a text starts with a line that begins so;
// the find bar walks them by it.
inline constexpr std::string_view kConflictMarker = "<<<<<<< KONFLIKT";

struct TMergedOutline {
  TFLDGroups Groups;
  // Ours' selected record where it still is, else the first group.
  std::int32_t CurrentGroup = -1;
  std::int32_t CurrentItem = -1;
  // Records (groups and pages) the merge added, removed or changed in ours.
  std::int32_t Merged = 0;
  // Conflicts left for a person: texts changed differently on both sides,
  // names changed differently, records deleted on one side and changed on the
  // other (kept, with a marker line at the start of their text).
  std::int32_t Conflicts = 0;
  // TakeIncoming only: for each group, the index of ours' group it equals in
  // everything (name, text, colour, expansion, its pages in order), else -1.
  std::vector<std::int32_t> SameAs;
};

// Three-way merge of two outlines that both came from base (docs/merge.md).
// No base (nullptr): both sides are taken as added to an empty outline.
// Whatever only one side changed is taken; nothing either side holds is lost
// unless that side's change deleted it.
TMergedOutline MergeOutlines(const TFLDGroups* base, const TAppDocument& ours,
                             const TFLDGroups& theirs);

// The incoming outline as it is (moved, not copied), with the view state of
// current's records it pairs with (as MergeOutlines pairs them): expansion,
// carets, the selected record. What a reload shows: equal to MergeOutlines
// with current as its own base, without copying the texts. Merged counts the
// records added, removed or changed; there are no conflicts.
TMergedOutline TakeIncoming(const TAppDocument& current, TFLDGroups&& incoming);

// Line-by-line merge of one text (diff3). Conflicts are written between the
// marker lines and counted into conflicts.
std::string MergeText(std::string_view base, std::string_view ours, std::string_view theirs,
                      std::int32_t& conflicts);

}  // namespace folion
