#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace folion {

// Sequences are compared as 32-bit symbols: interned lines of a text, or the
// ids of records in an outline's order.
using TSymbols = std::vector<std::uint32_t>;

// A longest common subsequence of a and b (Myers' O(ND) difference): for each
// index of a, the index of b it is kept as, or -1 when it was removed. When the
// sequences differ in more than maxDifference symbols, the part between their
// common start and end is taken as replaced whole (still correct, only
// coarser), so that time and memory stay bounded.
std::vector<std::int32_t> MatchSequences(std::span<const std::uint32_t> a,
                                         std::span<const std::uint32_t> b,
                                         std::int32_t maxDifference = 2000);

// One piece of a three-way merge, as half-open ranges into base, ours and
// theirs. Stable: the three agree. Ours/Theirs: only that side changed the
// piece (or both changed it alike: Ours), take its range. Conflict: both sides
// changed it differently.
struct TMergeChunk {
  enum TKind : std::uint8_t { Stable, Ours, Theirs, Conflict } Kind;
  std::int32_t BaseBegin, BaseEnd;
  std::int32_t OursBegin, OursEnd;
  std::int32_t TheirsBegin, TheirsEnd;
};

// diff3: base against each side, the sides' changes laid side by side between
// the lines all three keep.
std::vector<TMergeChunk> MergeSequences(std::span<const std::uint32_t> base,
                                        std::span<const std::uint32_t> ours,
                                        std::span<const std::uint32_t> theirs);

// Lines of a text, each with its line break ("\n" or "\r\n"); the last one may
// have none. Empty text: no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Gives equal lines equal symbols across every text interned into one table.
class TLineTable {
 public:
  // The lines stay owned by the caller and must outlive the table.
  TSymbols Intern(const std::vector<std::string_view>& lines);

 private:
  std::unordered_map<std::string_view, std::uint32_t> symbols_;
};

}  // namespace folion
