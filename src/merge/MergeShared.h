// The marker lines and the carried-over caret the outline merge and the reload share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "CodePage1250.h"
#include "OutlineMerge.h"

namespace folion {

// Record indices, and the three versions in the order the merge keeps them.
// A version is a type of its own: an index cannot take its place.
using TIndex = std::int32_t;
enum TSide : int { kBase = 0, kOurs = 1, kTheirs = 2 };

// The marker lines, in the documents' own code page.
struct TMarkers {
  std::string ours = Utf8ToCp1250(std::string(kConflictMarker) + ": naše verze\r\n");
  std::string separator = Utf8ToCp1250("======= jejich verze\r\n");
  std::string end = Utf8ToCp1250(">>>>>>> konec konfliktu\r\n");
  std::string name = Utf8ToCp1250(std::string(kConflictMarker) + ": jméno, naše verze\r\n");
  std::string deletedInOurs =
      Utf8ToCp1250(std::string(kConflictMarker) + ": v naší verzi smazáno, v jejich změněno\r\n");
  std::string deletedInTheirs =
      Utf8ToCp1250(std::string(kConflictMarker) + ": v jejich verzi smazáno, v naší změněno\r\n");
};

inline const TMarkers& Markers() {
  static const TMarkers markers;
  return markers;
}

template <class TRecord>
void TakeSelection(TRecord& record, const TRecord& from) {
  const auto size = static_cast<std::int32_t>(std::min<std::size_t>(record.Text.size(), INT32_MAX));
  record.SelStart = std::clamp(from.SelStart, 0, size);
  record.SelLength = std::clamp(from.SelLength, 0, size - record.SelStart);
}

}  // namespace folion
