// Line-by-line three-way merge of one text, conflicts between marker lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "MergeShared.h"
#include "OutlineMerge.h"
#include "SequenceMerge.h"

namespace folion {

namespace {

void AppendLines(std::string& out, const std::vector<std::string_view>& lines, TIndex begin,
                 TIndex end, bool endLine) {
  for (TIndex i = begin; i < end; ++i) out += lines[static_cast<std::size_t>(i)];
  // A marker must start a line of its own.
  if (endLine && !out.empty() && out.back() != '\n') out += "\r\n";
}

}  // namespace

std::string MergeText(std::string_view base, std::string_view ours, std::string_view theirs,
                      std::int32_t& conflicts) {
  if (ours == theirs || base == theirs) return std::string(ours);
  if (base == ours) return std::string(theirs);
  const std::vector<std::string_view> lines[3] = {SplitLines(base), SplitLines(ours),
                                                  SplitLines(theirs)};
  TLineTable table;
  const TSymbols symbols[3] = {table.Intern(lines[kBase]), table.Intern(lines[kOurs]),
                               table.Intern(lines[kTheirs])};
  const TMarkers& markers = Markers();
  std::string merged;
  merged.reserve(std::max(ours.size(), theirs.size()));
  for (const TMergeChunk& chunk :
       MergeSequences(symbols[kBase], symbols[kOurs], symbols[kTheirs])) {
    switch (chunk.Kind) {
      case TMergeChunk::Stable:
        AppendLines(merged, lines[kBase], chunk.BaseBegin, chunk.BaseEnd, false);
        break;
      case TMergeChunk::Ours:
        AppendLines(merged, lines[kOurs], chunk.OursBegin, chunk.OursEnd, false);
        break;
      case TMergeChunk::Theirs:
        AppendLines(merged, lines[kTheirs], chunk.TheirsBegin, chunk.TheirsEnd, false);
        break;
      case TMergeChunk::Conflict:
        ++conflicts;
        AppendLines(merged, {}, 0, 0, true);
        merged += markers.ours;
        AppendLines(merged, lines[kOurs], chunk.OursBegin, chunk.OursEnd, true);
        merged += markers.separator;
        AppendLines(merged, lines[kTheirs], chunk.TheirsBegin, chunk.TheirsEnd, true);
        merged += markers.end;
        break;
    }
  }
  return merged;
}

}  // namespace folion
