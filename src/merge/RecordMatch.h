#pragma once

#include <cstdint>
#include <vector>

#include "FLDocumentObjects.h"

namespace folion {

// Where each group and page of a later outline came from in an earlier one
// (docs/merge.md says how they are paired): Groups[g] is the earlier group of
// later group g or -1 (new); Pages[g][i] the earlier group and page of later
// page i of group g, or {-1, -1} (new).
struct TOutlineMatch {
  struct TPageRef {
    std::int32_t Group = -1;
    std::int32_t Item = -1;
    bool operator==(const TPageRef&) const = default;
  };
  std::vector<std::int32_t> Groups;
  std::vector<std::vector<TPageRef>> Pages;
};

TOutlineMatch MatchOutlines(const TFLDGroups& earlier, const TFLDGroups& later);

}  // namespace folion
