#pragma once

#include <array>
#include <cstdint>

namespace folion {

// What a search tells apart. Both off: "cervena" finds "Červená".
struct TSearchOptions {
  bool MatchCase = false;
  bool MatchDiacritics = false;
};

// One Windows-1250 byte for every byte: two bytes match when their entries
// are equal. Case folds to the lower-case letter, diacritics to the bare one;
// a character whose folded form the code page cannot hold stays itself.
using TFoldTable = std::array<std::uint8_t, 256>;

const TFoldTable& FoldTable(TSearchOptions options) noexcept;

}  // namespace folion
