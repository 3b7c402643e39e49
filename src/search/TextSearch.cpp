#include "TextSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "CodePage1250.h"
#include "SearchPattern.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Stays undefined elsewhere and is tested with #ifdef, whereas FOLION_SEARCH_AVX2 is 0 or 1 and is
// tested with #if.
#define FOLION_SEARCH_SSE2 1
#endif
// AVX2 where the processor has it, chosen when the program runs.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define FOLION_SEARCH_AVX2 1
#else
#define FOLION_SEARCH_AVX2 0
#endif

namespace folion {

namespace {

// How often a folded byte turns up in notes, roughly, so that the rarest
// pattern bytes are tested first.
unsigned Frequency(std::uint8_t b) noexcept {
  static constexpr unsigned kLetters[26] = {
      85, 18, 25, 35, 100, 8,  10, 25, 70, 20, 35, 45, 30,  // a..m
      65, 80, 30, 1,  55,  60, 65, 35, 40, 5,  2,  20, 20,  // n..z
  };
  if (b >= 'a' && b <= 'z') return kLetters[b - 'a'];
  // Capitals reach this only when case matters, since otherwise the fold has lowered them. The + 1
  // keeps the weight above zero.
  if (b >= 'A' && b <= 'Z') return kLetters[b - 'A'] / 2 + 1;
  if (b == ' ') return 150;
  if (b == '\r' || b == '\n') return 20;
  if (b < 0x80) return 10;
  return 5;
}

const std::uint8_t* Bytes(std::string_view text) noexcept {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

// What the block scans need of a matcher: the text, the last possible start
// and the two byte classes tested first.
struct TScan {
  // The scans read text at start + offset for starts up to last, which is the text size less the
  // pattern size, so even the final block stays inside the text.
  const std::uint8_t* text;
  std::size_t last;
  const std::uint8_t* members1;
  unsigned size1;
  std::size_t offset1;
  const std::uint8_t* members2;
  unsigned size2;
  std::size_t offset2;
};

// Larger classes than this are tested byte by byte.
constexpr unsigned kMaxVectorClass = 16;

#ifdef FOLION_SEARCH_SSE2
// What the block scans share. A scan takes `width` starts at a time from `i`
// while all of them are possible and leaves `i` at the first start it did not
// test.

// Both classes are small enough for a scan and `width` starts are left.
inline bool Scannable(const TScan& s, std::size_t i, std::size_t width) noexcept {
  return s.size1 <= kMaxVectorClass && s.size2 <= kMaxVectorClass && s.last - i >= width;
}

// The lines ahead of a scan, asked for early: a page is a heap block of its
// own, too short for the hardware to see the stream in time.
class TReadAhead {
 public:
  TReadAhead(const TScan& s, std::size_t i) noexcept
      : ahead_(s.text + i), end_(s.text + s.last + 1) {
    for (int k = 0; k < 16 && ahead_ < end_; ++k, ahead_ += 64) Fetch();
  }
  // One line further each time the scan enters a new one.
  void Step(std::size_t i) noexcept {
    if ((i & 63) == 0 && ahead_ < end_) {
      Fetch();
      ahead_ += 64;
    }
  }

 private:
  void Fetch() const noexcept { _mm_prefetch(reinterpret_cast<const char*>(ahead_), _MM_HINT_T0); }
  const std::uint8_t* ahead_;
  const std::uint8_t* end_;
};

// The first start of a block (at i, one bit each in mask) that verify
// accepts, or npos.
template <class TVerify>
inline std::size_t FirstVerified(const TScan& s, std::size_t i, unsigned mask,
                                 TVerify& verify) noexcept {
  for (; mask != 0; mask &= mask - 1) {
    const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
    if (verify(s.text + at)) return at;
  }
  return TMatcher::npos;
}

// Sixteen starts at a time.
template <class TVerify>
std::size_t ScanSse2(const TScan& s, std::size_t& i, TVerify verify) noexcept {
  if (!Scannable(s, i, 16)) return TMatcher::npos;
  __m128i one[kMaxVectorClass], two[kMaxVectorClass];
  for (unsigned k = 0; k < s.size1; ++k) one[k] = _mm_set1_epi8(static_cast<char>(s.members1[k]));
  for (unsigned k = 0; k < s.size2; ++k) two[k] = _mm_set1_epi8(static_cast<char>(s.members2[k]));
  const std::uint8_t* p1 = s.text + s.offset1;
  const std::uint8_t* p2 = s.text + s.offset2;
  TReadAhead ahead(s, i);
  for (; i + 15 <= s.last; i += 16) {
    ahead.Step(i);
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i));
    __m128i hit1 = _mm_cmpeq_epi8(v1, one[0]);
    for (unsigned k = 1; k < s.size1; ++k) hit1 = _mm_or_si128(hit1, _mm_cmpeq_epi8(v1, one[k]));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + i));
    __m128i hit2 = _mm_cmpeq_epi8(v2, two[0]);
    for (unsigned k = 1; k < s.size2; ++k) hit2 = _mm_or_si128(hit2, _mm_cmpeq_epi8(v2, two[k]));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hit1, hit2)));
    if (const std::size_t at = FirstVerified(s, i, mask, verify); at != TMatcher::npos) return at;
  }
  return TMatcher::npos;
}
#endif

// Widest block in bytes that Find may use, shared by all matchers.
unsigned gVectorLimit = 32;

#if FOLION_SEARCH_AVX2
bool HasAvx2() noexcept {
  // The processor is asked once, but the limit is read on every call, so a new limit takes effect
  // with the next search.
  static const bool has = __builtin_cpu_supports("avx2");
  return has && gVectorLimit >= 32;
}

// The same as ScanSse2, thirty-two starts at a time.
template <class TVerify>
__attribute__((target("avx2"))) std::size_t ScanAvx2(const TScan& s, std::size_t& i,
                                                     TVerify verify) noexcept {
  if (!Scannable(s, i, 32)) return TMatcher::npos;
  __m256i one[kMaxVectorClass], two[kMaxVectorClass];
  for (unsigned k = 0; k < s.size1; ++k)
    one[k] = _mm256_set1_epi8(static_cast<char>(s.members1[k]));
  for (unsigned k = 0; k < s.size2; ++k)
    two[k] = _mm256_set1_epi8(static_cast<char>(s.members2[k]));
  const std::uint8_t* p1 = s.text + s.offset1;
  const std::uint8_t* p2 = s.text + s.offset2;
  TReadAhead ahead(s, i);
  for (; i + 31 <= s.last; i += 32) {
    ahead.Step(i);
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i));
    __m256i hit1 = _mm256_cmpeq_epi8(v1, one[0]);
    for (unsigned k = 1; k < s.size1; ++k)
      hit1 = _mm256_or_si256(hit1, _mm256_cmpeq_epi8(v1, one[k]));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i));
    __m256i hit2 = _mm256_cmpeq_epi8(v2, two[0]);
    for (unsigned k = 1; k < s.size2; ++k)
      hit2 = _mm256_or_si256(hit2, _mm256_cmpeq_epi8(v2, two[k]));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(hit1, hit2)));
    if (const std::size_t at = FirstVerified(s, i, mask, verify); at != TMatcher::npos) return at;
  }
  return TMatcher::npos;
}
#endif

}  // namespace

// The pattern must already be in the document's code page, see PatternFromUtf8. It is copied in
// folded form, so the caller's bytes may go away afterwards; fold_ points at a table that lives as
// long as the program.
TMatcher::TMatcher(std::string_view pattern, TSearchOptions options)
    : options_(options), fold_(&FoldTable(options)) {
  folded_.resize(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i)
    folded_[i] = static_cast<char>((*fold_)[static_cast<std::uint8_t>(pattern[i])]);
  if (folded_.empty()) return;

  // Members of each pattern byte's class and the cost of testing for it.
  auto classSize = [this](std::uint8_t folded) {
    unsigned size = 0;
    for (int b = 0; b < 256; ++b) size += (*fold_)[b] == folded;
    return size;
  };
  std::size_t best = 0, next = npos;
  unsigned bestCost = std::numeric_limits<unsigned>::max(), nextCost = bestCost;
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(folded_[i]);
    // A byte costs more the more byte values fold to it and the commoner it is. For "jazyk" with
    // both options off, j costs 2 * 20 = 40, a 12 * 85 = 1020, z 8 * 20 = 160, y 4 * 20 = 80 and k
    // 2 * 35 = 70, so j and k become the filter, at offsets 0 and 4.
    const unsigned cost = classSize(b) * Frequency(b);
    if (cost < bestCost) {
      next = best, nextCost = bestCost;
      best = i, bestCost = cost;
    } else if (cost < nextCost) {
      next = i, nextCost = cost;
    }
  }
  // A one-byte pattern has no second position, so both filters then test the same byte.
  if (folded_.size() == 1 || next == npos || next == best)
    next = best == 0 ? folded_.size() - 1 : 0;
  // Lists the raw bytes that fold to each chosen byte, because the block scans compare unfolded
  // text and cannot look bytes up in the table.
  for (auto [cls, offset] : {std::pair{&first_, best}, std::pair{&second_, next}}) {
    cls->offset = offset;
    const auto folded = static_cast<std::uint8_t>(folded_[offset]);
    for (int b = 0; b < 256; ++b)
      if ((*fold_)[b] == folded) cls->members[cls->size++] = static_cast<std::uint8_t>(b);
  }
}

// Values in between round down: 31 allows SSE2 but not AVX2, and 15 leaves only the byte by byte
// scan.
void SetSearchVectorLimit(unsigned bytes) noexcept { gVectorLimit = bytes; }

// Reads Size() bytes from `at` without a bounds check, so callers must have made sure that the
// pattern fits there.
bool TMatcher::Verify(const std::uint8_t* at) const noexcept {
  const auto* pattern = Bytes(folded_);
  const TFoldTable& fold = *fold_;
  for (std::size_t j = 0; j < folded_.size(); ++j)
    if (fold[at[j]] != pattern[j]) return false;
  return true;
}

bool TMatcher::MatchesAt(std::string_view text, std::size_t at) const noexcept {
  // The order matters: `at` is checked against the size first, or the subtraction would wrap
  // around.
  return !Empty() && at <= text.size() && text.size() - at >= Size() && Verify(Bytes(text) + at);
}

// Needs a non-empty pattern. It tests folded bytes rather than class members, so it also serves
// classes too large for the block scans.
std::size_t TMatcher::FindScalar(const std::uint8_t* text, std::size_t from,
                                 std::size_t last) const noexcept {
  const TFoldTable& fold = *fold_;
  const auto a = static_cast<std::uint8_t>(folded_[first_.offset]);
  const auto b = static_cast<std::uint8_t>(folded_[second_.offset]);
  for (std::size_t i = from; i <= last; ++i)
    if (fold[text[i + first_.offset]] == a && fold[text[i + second_.offset]] == b &&
        Verify(text + i))
      return i;
  return npos;
}

std::size_t TMatcher::Find(std::string_view text, std::size_t from) const noexcept {
  const std::size_t m = folded_.size();
  // Checking the size before subtracting keeps text.size() - m from wrapping. An offset past the
  // last possible start is simply a miss, which lets callers continue from the end of a hit.
  if (m == 0 || text.size() < m || from > text.size() - m) return npos;
  const TScan scan{Bytes(text),   text.size() - m, first_.members, first_.size,
                   first_.offset, second_.members, second_.size,   second_.offset};
  std::size_t i = from;
  const auto verify = [this](const std::uint8_t* at) { return Verify(at); };
#if FOLION_SEARCH_AVX2
  if (HasAvx2()) {
    const std::size_t at = ScanAvx2(scan, i, verify);
    // On a miss, i is the first start not yet tested. With 104 bytes and a pattern of 5, last is
    // 99: AVX2 covers starts 0 to 95, SSE2 declines the four left, and FindScalar tests 96 to 99.
    if (at != npos || i > scan.last) return at;
  }
#endif
#ifdef FOLION_SEARCH_SSE2
  if (gVectorLimit >= 16) {
    const std::size_t at = ScanSse2(scan, i, verify);
    if (at != npos || i > scan.last) return at;
  }
#endif
  return FindScalar(scan.text, i, scan.last);
}

std::size_t TMatcher::FindLast(std::string_view text, std::size_t before) const noexcept {
  const std::size_t m = folded_.size();
  if (m == 0 || text.size() < m || before == 0) return npos;
  // One past the first start to try, since the loop decrements before testing. The limit applies
  // to where a hit starts, so it may reach beyond `before`; zero was turned away above because
  // before - 1 would wrap.
  std::size_t i = std::min(text.size() - m, before - 1) + 1;
  const std::uint8_t* t = Bytes(text);
  while (i-- > 0)
    if (Verify(t + i)) return i;
  return npos;
}

std::size_t TMatcher::Count(std::string_view text) const noexcept {
  std::size_t count = 0;
  // Stepping by the whole pattern keeps hits apart: "aa" occurs twice in "aaaa", not three times.
  // An empty pattern ends the loop at once.
  for (std::size_t at = Find(text); at != npos; at = Find(text, at + Size())) ++count;
  return count;
}

std::string ReplaceAll(std::string_view text, const TMatcher& matcher, std::string_view replacement,
                       std::size_t* count) {
  std::string result;
  std::size_t hits = 0, done = 0;
  for (std::size_t at = matcher.Find(text); at != TMatcher::npos; at = matcher.Find(text, done)) {
    if (hits++ == 0) result.reserve(text.size());
    // Copies the untouched stretch since the last hit, then the replacement. Searching resumes in
    // the original text, so a replacement that contains the pattern is not replaced again.
    result.append(text.substr(done, at - done)).append(replacement);
    done = at + matcher.Size();
  }
  if (hits == 0)
    result.assign(text);
  else
    result.append(text.substr(done));
  if (count != nullptr) *count = hits;
  return result;
}

std::optional<std::string> PatternFromUtf8(std::string_view utf8, TSearchOptions options) {
  TSearchPattern pattern = PrepareSearchPattern(utf8, options);
  if (pattern.State != psReady) return std::nullopt;
  return std::move(pattern.Bytes);
}

TLine LineAt(std::string_view text, std::size_t offset) noexcept {
  // Reads from the top on each call; for many offsets in one text a kept TLineCursor is cheaper.
  return TLineCursor(text).At(offset);
}

namespace {

// The first character in text[from, to) after which a line begins (a LF, or
// a CR that no LF follows), or npos: found with memchr, not byte by byte.
std::size_t NextLineEnd(std::string_view text, std::size_t from, std::size_t to) noexcept {
  if (from >= to) return std::string_view::npos;
  const char* base = text.data();
  const auto* lf = static_cast<const char*>(std::memchr(base + from, '\n', to - from));
  const std::size_t lfAt = lf != nullptr ? static_cast<std::size_t>(lf - base) : to;
  const auto* cr = static_cast<const char*>(std::memchr(base + from, '\r', lfAt - from));
  if (cr == nullptr) return lf != nullptr ? lfAt : std::string_view::npos;
  const auto crAt = static_cast<std::size_t>(cr - base);
  // CR LF ends its line at the LF, which may lie beyond to.
  if (crAt + 1 < text.size() && text[crAt + 1] == '\n')
    return crAt + 1 < to ? crAt + 1 : std::string_view::npos;
  return crAt;
}

// The first CR or LF at or after from, or the text's end.
std::size_t LineBreakAt(std::string_view text, std::size_t from) noexcept {
  if (from >= text.size()) return text.size();
  const char* base = text.data();
  const std::size_t left = text.size() - from;
  const auto* lf = static_cast<const char*>(std::memchr(base + from, '\n', left));
  const std::size_t lfAt = lf != nullptr ? static_cast<std::size_t>(lf - base) : text.size();
  const auto* cr = static_cast<const char*>(std::memchr(base + from, '\r', lfAt - from));
  return cr != nullptr ? static_cast<std::size_t>(cr - base) : lfAt;
}

}  // namespace

TLine TLineCursor::At(std::size_t offset) noexcept {
  offset = std::min(offset, text_.size());
  if (offset < line_.Start) *this = TLineCursor(text_);
  while (counted_ < offset) {
    const std::size_t end = NextLineEnd(text_, counted_, offset);
    if (end == std::string_view::npos) {
      counted_ = offset;
      break;
    }
    ++line_.Number;
    line_.Start = end + 1;
    ended_ = false;
    counted_ = end + 1;
  }
  if (!ended_) {
    line_.End = LineBreakAt(text_, line_.Start);
    ended_ = true;
  }
  return line_;
}

std::string_view FieldOf(const TFLDGroups& groups, TPosition record, TSearchField field) {
  const auto [group, item] = record;
  if (group < 0 || group >= groups.Count()) return {};
  const TFLDGroup& g = groups.Get(group);
  if (item < 0) return field == sfName ? g.Name : g.Text;
  if (item >= g.Items.Count()) return {};
  const TFLDItem& page = g.Items.Get(item);
  return field == sfName ? page.Name : page.Text;
}

TNotebookSearch::TNotebookSearch(const TFLDGroups& groups, std::string_view pattern,
                                 TSearchOptions options)
    : groups_(groups), matcher_(pattern, options) {}

bool TNotebookSearch::Finished() const noexcept {
  return matcher_.Empty() || group_ >= groups_.Count();
}

// Goes from name to text, then to the next item. Starting at item -1 puts the group's own fields
// before its pages, and a group without pages leads straight to the next group. group_ must be
// valid, so Step checks Finished first.
void TNotebookSearch::Advance() noexcept {
  if (field_ == sfName) {
    field_ = sfText;
    return;
  }
  field_ = sfName;
  ++item_;
  if (item_ >= groups_.Get(group_).Items.Count()) {
    ++group_;
    item_ = -1;
  }
}

void FindInField(const TMatcher& matcher, std::string_view bytes, std::int32_t group,
                 std::int32_t item, TSearchField field, std::vector<TSearchHit>& hits) {
  // Lines are counted from one hit to the next, so a field is read for its
  // lines only up to its last hit.
  std::uint32_t line = 1;
  std::size_t counted = 0;
  for (std::size_t at = matcher.Find(bytes); at != TMatcher::npos;
       at = matcher.Find(bytes, at + matcher.Size())) {
    while (counted < at) {
      const std::size_t end = NextLineEnd(bytes, counted, at);
      if (end == std::string_view::npos) break;
      ++line;
      counted = end + 1;
    }
    counted = std::max(counted, at);
    hits.push_back(TSearchHit{group, item, field, line, at});
  }
}

bool TNotebookSearch::Step(std::vector<TSearchHit>& hits, std::size_t budget) {
  std::size_t read = 0;
  do {
    if (Finished()) return false;
    // The lists may have shrunk since the last step.
    if (item_ >= groups_.Get(group_).Items.Count()) {
      ++group_;
      item_ = -1;
      field_ = sfName;
      continue;
    }
    const std::string_view bytes = FieldOf(groups_, {group_, item_}, field_);
    // The next page's text is asked for while this one is searched: the
    // pages are apart in memory, and waiting for each in turn would cost
    // more than reading them.
    // The record after it is asked for too, so that its text's address is
    // at hand the next time round.
    if (field_ == sfText) {
      const TFLDItems& items = groups_.Get(group_).Items;
      if (item_ + 2 < items.Count()) {
        const auto* record = reinterpret_cast<const char*>(&items.Get(item_ + 2));
        __builtin_prefetch(record);
        __builtin_prefetch(record + sizeof(TFLDItem) - 1);
      }
      const std::string_view next = FieldOf(groups_, {group_, item_ + 1}, sfText);
      for (std::size_t at = 0; at < next.size() && at < 1024; at += 64)
        __builtin_prefetch(next.data() + at);
    }
    FindInField(matcher_, bytes, group_, item_, field_, hits);
    read += bytes.size() + 1;
    Advance();
  } while (read < budget);
  return !Finished();
}

std::vector<TSearchHit> FindInNotebook(const TFLDGroups& groups, std::string_view pattern,
                                       TSearchOptions options) {
  std::vector<TSearchHit> hits;
  TNotebookSearch search(groups, pattern, options);
  // With the largest budget the first Step normally runs to the end and returns false, so the loop
  // body has nothing to do.
  while (search.Step(hits, std::numeric_limits<std::size_t>::max())) {
  }
  return hits;
}

}  // namespace folion
