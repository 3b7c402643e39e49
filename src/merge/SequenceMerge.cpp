#include "SequenceMerge.h"

#include <algorithm>
#include <cstddef>

namespace folion {

namespace {

using TIndex = std::int32_t;

// Myers' greedy forward search over a[..n) and b[..m), matches written into
// result (offsets added back by the caller). False when the difference is
// larger than maxDifference.
bool MyersMatch(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                TIndex maxDifference, std::vector<TIndex>& result, TIndex aOffset, TIndex bOffset) {
  const TIndex n = static_cast<TIndex>(a.size());
  const TIndex m = static_cast<TIndex>(b.size());
  const TIndex limit = std::min(n + m, maxDifference);
  const TIndex offset = limit + 1;
  std::vector<TIndex> v(static_cast<std::size_t>(2 * limit + 3), 0);
  // The furthest x of every diagonal after each step, kept for the way back.
  std::vector<std::vector<TIndex>> trace;
  TIndex found = -1;
  for (TIndex d = 0; d <= limit && found < 0; ++d) {
    for (TIndex k = -d; k <= d; k += 2) {
      const auto at = [&](TIndex diagonal) -> TIndex& {
        const TIndex slot = diagonal + offset;
        return v[static_cast<std::size_t>(slot)];
      };
      TIndex x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      TIndex y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
        ++x;
        ++y;
      }
      at(k) = x;
      if (x >= n && y >= m) found = d;
    }
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }
  if (found < 0) return false;

  TIndex x = n;
  TIndex y = m;
  for (TIndex d = found; d > 0; --d) {
    const std::vector<TIndex>& previous = trace[static_cast<std::size_t>(d - 1)];
    const auto prev = [&](TIndex diagonal) {
      return previous[static_cast<std::size_t>(diagonal + d - 1)];
    };
    const TIndex k = x - y;
    const TIndex prevK = (k == -d || (k != d && prev(k - 1) < prev(k + 1))) ? k + 1 : k - 1;
    const TIndex prevX = prev(prevK);
    const TIndex prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      --x;
      --y;
      const TIndex from = x + aOffset;
      result[static_cast<std::size_t>(from)] = y + bOffset;
    }
    x = prevX;
    y = prevY;
  }
  while (x > 0 && y > 0) {
    --x;
    --y;
    const TIndex from = x + aOffset;
    result[static_cast<std::size_t>(from)] = y + bOffset;
  }
  return true;
}

bool EqualRanges(std::span<const std::uint32_t> a, TIndex aBegin, TIndex aEnd,
                 std::span<const std::uint32_t> b, TIndex bBegin, TIndex bEnd) {
  return aEnd - aBegin == bEnd - bBegin &&
         std::equal(a.begin() + aBegin, a.begin() + aEnd, b.begin() + bBegin);
}

}  // namespace

std::vector<std::int32_t> MatchSequences(std::span<const std::uint32_t> a,
                                         std::span<const std::uint32_t> b,
                                         std::int32_t maxDifference) {
  std::vector<TIndex> result(a.size(), -1);
  const auto n = static_cast<TIndex>(a.size());
  const auto m = static_cast<TIndex>(b.size());
  TIndex head = 0;
  while (head < n && head < m &&
         a[static_cast<std::size_t>(head)] == b[static_cast<std::size_t>(head)]) {
    result[static_cast<std::size_t>(head)] = head;
    ++head;
  }
  TIndex tail = 0;
  while (tail < n - head && tail < m - head &&
         a[static_cast<std::size_t>(n - 1 - tail)] == b[static_cast<std::size_t>(m - 1 - tail)]) {
    result[static_cast<std::size_t>(n - 1 - tail)] = m - 1 - tail;
    ++tail;
  }
  if (head < n - tail && head < m - tail)
    MyersMatch(a.subspan(static_cast<std::size_t>(head), static_cast<std::size_t>(n - tail - head)),
               b.subspan(static_cast<std::size_t>(head), static_cast<std::size_t>(m - tail - head)),
               maxDifference, result, head, head);
  return result;
}

std::vector<TMergeChunk> MergeSequences(std::span<const std::uint32_t> base,
                                        std::span<const std::uint32_t> ours,
                                        std::span<const std::uint32_t> theirs) {
  const std::vector<TIndex> toOurs = MatchSequences(base, ours);
  const std::vector<TIndex> toTheirs = MatchSequences(base, theirs);
  const auto baseSize = static_cast<TIndex>(base.size());
  std::vector<TMergeChunk> chunks;
  TIndex b = 0;
  TIndex o = 0;
  TIndex t = 0;
  for (;;) {
    // The next base symbol both sides keep is where the sides agree again.
    TIndex sync = b;
    while (sync < baseSize && (toOurs[static_cast<std::size_t>(sync)] < 0 ||
                               toTheirs[static_cast<std::size_t>(sync)] < 0))
      ++sync;
    const TIndex syncOurs =
        sync < baseSize ? toOurs[static_cast<std::size_t>(sync)] : static_cast<TIndex>(ours.size());
    const TIndex syncTheirs = sync < baseSize ? toTheirs[static_cast<std::size_t>(sync)]
                                              : static_cast<TIndex>(theirs.size());
    if (sync > b || syncOurs > o || syncTheirs > t) {
      TMergeChunk chunk{TMergeChunk::Conflict, b, sync, o, syncOurs, t, syncTheirs};
      // Theirs kept the base, or both made the same change: ours.
      if (EqualRanges(base, b, sync, theirs, t, syncTheirs) ||
          EqualRanges(ours, o, syncOurs, theirs, t, syncTheirs))
        chunk.Kind = TMergeChunk::Ours;
      else if (EqualRanges(base, b, sync, ours, o, syncOurs))
        chunk.Kind = TMergeChunk::Theirs;
      chunks.push_back(chunk);
    }
    if (sync >= baseSize) break;
    TIndex end = sync;
    while (end < baseSize && toOurs[static_cast<std::size_t>(end)] == syncOurs + (end - sync) &&
           toTheirs[static_cast<std::size_t>(end)] == syncTheirs + (end - sync))
      ++end;
    chunks.push_back({TMergeChunk::Stable, sync, end, syncOurs, syncOurs + (end - sync), syncTheirs,
                      syncTheirs + (end - sync)});
    b = end;
    o = syncOurs + (end - sync);
    t = syncTheirs + (end - sync);
  }
  return chunks;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

TSymbols TLineTable::Intern(const std::vector<std::string_view>& lines) {
  TSymbols symbols;
  symbols.reserve(lines.size());
  for (const std::string_view line : lines)
    symbols.push_back(
        symbols_.try_emplace(line, static_cast<std::uint32_t>(symbols_.size())).first->second);
  return symbols;
}

}  // namespace folion
