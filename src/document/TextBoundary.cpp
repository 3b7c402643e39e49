#include "TextBoundary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "CodePage1250.h"
#include "TextBoundaryMarks.h"
#include "Utf8.h"

namespace folion {

namespace {

struct TComposition {
  char32_t First;
  char16_t Mark;
  char32_t Composite;
};

struct TExpansion {
  char32_t From;
  char32_t To[3];  // 0: none
};

#include "TextBoundaryTables.inc"

constexpr char32_t kNone = 0xFFFFFFFF;

struct TNearest {
  char32_t From;
  char32_t To;
};

// Sorted; the full-width forms are a range of their own.
constexpr TNearest kNearest[] = {
    {0x02BC, 0x2019}, {0x0218, 0x015E}, {0x0219, 0x015F}, {0x021A, 0x0162}, {0x021B, 0x0163},
    {0x2000, 0x0020}, {0x2001, 0x0020}, {0x2002, 0x0020}, {0x2003, 0x0020}, {0x2004, 0x0020},
    {0x2005, 0x0020}, {0x2006, 0x0020}, {0x2007, 0x00A0}, {0x2008, 0x0020}, {0x2009, 0x0020},
    {0x200A, 0x0020}, {0x2010, 0x002D}, {0x2011, 0x002D}, {0x2012, 0x2013}, {0x2015, 0x2014},
    {0x2024, 0x002E}, {0x202F, 0x00A0}, {0x2032, 0x0027}, {0x2033, 0x0022}, {0x2044, 0x002F},
    {0x205F, 0x0020}, {0x2212, 0x002D}, {0x2215, 0x002F}, {0x2216, 0x005C}, {0x2217, 0x002A},
    {0x2223, 0x007C}, {0x2236, 0x003A}, {0x223C, 0x007E}, {0x3000, 0x0020},
};

constexpr char32_t kFullWidthFirst = 0xFF01;
constexpr char32_t kFullWidthLast = 0xFF5E;

char32_t LookUpNearest(char32_t c) noexcept {
  if (c >= kFullWidthFirst && c <= kFullWidthLast) return c - kFullWidthFirst + 0x21;
  const auto* end = std::end(kNearest);
  const auto* it = std::lower_bound(std::begin(kNearest), end, c,
                                    [](const TNearest& n, char32_t key) { return n.From < key; });
  return it != end && it->From == c ? it->To : c;
}

// Every character below U+2300 (where the code page and the nearest forms
// end but for a few) in one lookup: its byte, '?' for none.
constexpr char32_t kFlatSize = 0x2300;

const std::array<std::uint8_t, kFlatSize>& FlatTable() {
  static const std::array<std::uint8_t, kFlatSize> table = [] {
    std::array<std::uint8_t, kFlatSize> t{};
    t.fill('?');
    for (int b = 0; b < 256; ++b)
      t[Cp1250ToUnicode(static_cast<std::uint8_t>(b))] = static_cast<std::uint8_t>(b);
    for (const TNearest& n : kNearest)
      if (n.From < kFlatSize) t[n.From] = t[n.To];
    return t;
  }();
  return table;
}

inline int FlatByte(const std::array<std::uint8_t, kFlatSize>& table, char32_t c) noexcept {
  const std::uint8_t b = table[c];
  return b == '?' && c != U'?' ? -1 : b;
}

int StoredByteOf(const std::array<std::uint8_t, kFlatSize>& table, char32_t c) noexcept {
  if (c < kFlatSize) return FlatByte(table, c);
  const char32_t nearest = LookUpNearest(c);
  return nearest != c && nearest < kFlatSize ? FlatByte(table, nearest) : -1;
}

inline bool IsTableMark(char32_t c) noexcept {
  return c >= 0x300 && c < 0x370 && kMarkClass[c - 0x300] != 0;
}

constexpr char16_t kFirstMark = 0x300;

// A UTF-16 unit in U+0300..U+036F (a mark of the tables, or one of the few
// there that expand).
inline bool IsTableMarkUnit(char16_t u) noexcept { return u >= kFirstMark && u < 0x370; }

inline std::uint8_t MarkClass(char32_t c) noexcept { return kMarkClass[c - 0x300]; }

char32_t ComposePair(char32_t first, char32_t mark) noexcept {
  const auto* end = std::end(kCompositions);
  const auto* it =
      std::lower_bound(std::begin(kCompositions), end, first,
                       [](const TComposition& p, char32_t key) { return p.First < key; });
  for (; it != end && it->First == first; ++it)
    if (it->Mark == mark) return it->Composite;
  return kNone;
}

constexpr std::size_t kCompositionCount = std::size(kCompositions);

// The same pairs by composite, to decompose a starter that marks follow.
constexpr std::array<TComposition, kCompositionCount> kByComposite = [] {
  std::array<TComposition, kCompositionCount> table{};
  for (std::size_t i = 0; i < kCompositionCount; ++i) table[i] = kCompositions[i];
  std::sort(table.begin(), table.end(),
            [](const TComposition& a, const TComposition& b) { return a.Composite < b.Composite; });
  return table;
}();

const TComposition* FindDecomposition(char32_t composite) noexcept {
  const auto* it =
      std::lower_bound(kByComposite.begin(), kByComposite.end(), composite,
                       [](const TComposition& p, char32_t key) { return p.Composite < key; });
  return it != kByComposite.end() && it->Composite == composite ? it : nullptr;
}

// The quick run of UTF-8 takes two-byte characters but U+0300..U+037F and
// U+0387 straight from the table: no other of them may expand.
constexpr bool OnlyKnownTwoByteExpansions() {
  for (const TExpansion& e : kExpansions)
    if (e.From < 0x800 && !(e.From >= 0x300 && e.From < 0x380) && e.From != 0x387) return false;
  return true;
}
static_assert(OnlyKnownTwoByteExpansions(), "an expansion the quick run of UTF-8 would miss");

const TExpansion* FindExpansion(char32_t c) noexcept {
  if (c < kExpansions[0].From) return nullptr;
  const auto* end = std::end(kExpansions);
  const auto* it = std::lower_bound(std::begin(kExpansions), end, c,
                                    [](const TExpansion& e, char32_t key) { return e.From < key; });
  return it != end && it->From == c ? it : nullptr;
}

// Canonical composition as a stream: a starter waits until the next one
// shows that no mark follows it. TEmit receives the composed characters.
template <class TEmit>
class TComposer {
 public:
  explicit TComposer(TEmit& emit) : emit_(emit) {}

  void Put(char32_t c) {
    if (c >= kExpansions[0].From) {
      if (const TExpansion* e = FindExpansion(c)) {
        for (const char32_t to : e->To)
          if (to != 0) Put(to);
        return;
      }
    }
    if (IsTableMark(c)) {
      marks_.push_back(c);
      return;
    }
    Flush();
    starter_ = c;
  }

  void Flush() {
    if (marks_.empty()) {
      if (starter_ != kNone) emit_(starter_);
      starter_ = kNone;
      return;
    }
    // Marks follow: the starter is taken apart first, so that they and its
    // own marks compose in canonical order (Å + ogonek is Ą + ring).
    while (starter_ != kNone) {
      const TComposition* d = FindDecomposition(starter_);
      if (d == nullptr) break;
      marks_.insert(marks_.begin(), d->Mark);
      starter_ = d->First;
    }
    std::stable_sort(marks_.begin(), marks_.end(),
                     [](char32_t a, char32_t b) { return MarkClass(a) < MarkClass(b); });
    char32_t s = starter_;
    std::size_t kept = 0;
    std::uint8_t lastKeptClass = 0;
    for (const char32_t m : marks_) {
      const std::uint8_t cls = MarkClass(m);
      const bool blocked = kept > 0 && lastKeptClass >= cls;
      const char32_t composite = s != kNone && !blocked ? ComposePair(s, m) : kNone;
      if (composite != kNone) {
        s = composite;
      } else {
        marks_[kept++] = m;
        lastKeptClass = cls;
      }
    }
    if (s != kNone) emit_(s);
    for (std::size_t i = 0; i < kept; ++i) emit_(marks_[i]);
    marks_.clear();
    starter_ = kNone;
  }

  bool Idle() const noexcept { return starter_ == kNone && marks_.empty(); }

 private:
  TEmit& emit_;
  char32_t starter_ = kNone;
  std::u32string marks_;
};

// Writes the stored byte of each composed character at the end of a
// string, which grows when an expansion needs more room than the input gave.
class TStoredEmit {
 public:
  TStoredEmit(std::string& result, TTextLoss* loss)
      : result_(result),
        out_(result.data()),
        end_(result.data() + result.size()),
        loss_(loss),
        table_(FlatTable()) {}
  void operator()(char32_t c) {
    if (out_ == end_) Grow();
    const int b = StoredByteOf(table_, c);
    if (b >= 0) {
      *out_++ = static_cast<char>(b);
      return;
    }
    *out_++ = '?';
    if (loss_) loss_->Add(c);
  }
  // Room for n bytes written straight through Out().
  char*& Out(std::size_t n) {
    while (static_cast<std::size_t>(end_ - out_) < n) Grow();
    return out_;
  }
  void Finish() { result_.resize(static_cast<std::size_t>(out_ - result_.data())); }

 private:
  void Grow() {
    const std::size_t used = static_cast<std::size_t>(out_ - result_.data());
    result_.resize(result_.size() * 2 + 16);
    out_ = result_.data() + used;
    end_ = result_.data() + result_.size();
  }

  std::string& result_;
  char* out_;
  char* end_;
  TTextLoss* loss_;
  const std::array<std::uint8_t, kFlatSize>& table_;
};

}  // namespace

bool IsCombiningMark(char32_t c) noexcept { return IsTableMark(c); }

char32_t NearestForm(char32_t c) noexcept { return LookUpNearest(c); }

int StoredByte(char32_t c) noexcept { return StoredByteOf(FlatTable(), c); }

std::u32string ComposeText(std::u32string_view text) {
  std::u32string result;
  result.reserve(text.size());
  auto emit = [&result](char32_t c) { result.push_back(c); };
  TComposer<decltype(emit)> composer(emit);
  for (const char32_t c : text) composer.Put(c);
  composer.Flush();
  return result;
}

bool DecodeUtf8(std::string_view utf8, std::u32string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  bool allValid = true;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    bool valid = true;
    i += DecodeUtf8At(in + i, utf8.size() - i, c, valid);
    allValid = allValid && valid;
    out.push_back(c);
  }
  return allValid;
}

std::size_t IncompleteUtf8Tail(std::string_view text) noexcept {
  // Back over up to three continuation bytes to the lead byte they follow.
  std::size_t back = 0;
  while (back < text.size() && back < 4) {
    const auto b = static_cast<unsigned char>(text[text.size() - 1 - back]);
    ++back;
    if (IsUtf8Continuation(b)) continue;
    const std::size_t length = b >= 0xF0 && b <= 0xF4   ? 4
                               : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xC2 && b <= 0xDF ? 2
                                                        : 1;
    return length > back ? back : 0;
  }
  return 0;
}

std::string Utf8ToStored(std::string_view utf8, TTextLoss* loss) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Every character takes at least one byte of UTF-8 and gives at most one
  // back; the few that expand take more bytes than they give.
  std::string result(n, '\0');
  TStoredEmit emit(result, loss);
  TComposer<TStoredEmit> composer(emit);

  const auto& table = FlatTable();
  // The lead byte of U+0300..U+037F: the marks, and a few Greek characters
  // that take the slow way with them.
  const auto markAt = [&](std::size_t k) { return k < n && (in[k] == 0xCC || in[k] == 0xCD); };
  std::size_t i = 0;
  while (i < n) {
    // A run of ASCII and two-byte characters that no mark follows, a byte
    // each straight from the table: most of a European text. What waits in
    // the composer is complete once a character that is no mark comes.
    if (!markAt(i)) composer.Flush();
    if (composer.Idle()) {
      // Written through a local pointer: stores through the emitter's would
      // make the compiler read everything again after each byte.
      char*& end = emit.Out(n - i);
      char* out = end;
      while (i < n) {
        const unsigned char b = in[i];
        if (b < 0x80) {
          if (i + 8 <= n && AsciiWord(utf8.data() + i) && !markAt(i + 8)) {
            std::memcpy(out, in + i, 8);
            out += 8;
            i += 8;
          } else if (!markAt(i + 1)) {
            *out++ = static_cast<char>(b);
            ++i;
          } else {
            break;
          }
        } else if (b >= 0xC2 && b <= 0xDF && b != 0xCC && b != 0xCD && i + 1 < n &&
                   IsUtf8Continuation(in[i + 1]) && !markAt(i + 2) &&
                   !(b == 0xCE && in[i + 1] == 0x87)) {
          // Two-byte characters but those of U+0300..U+037F (the marks and
          // two characters that expand) and U+0387, which expands too.
          const char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (in[i + 1] & 0x3F);
          const int stored = FlatByte(table, c);
          *out++ = stored >= 0 ? static_cast<char>(stored) : '?';
          if (stored < 0 && loss) loss->Add(c);
          i += 2;
        } else {
          break;
        }
      }
      end = out;
    }
    if (i == n) break;
    // Anything else, one character through composition.
    char32_t c = 0;
    bool valid = true;
    i += DecodeUtf8At(in + i, n - i, c, valid);
    composer.Put(c);
  }
  composer.Flush();
  emit.Finish();
  return result;
}

std::string Utf16ToStored(std::u16string_view utf16, TTextLoss* loss) {
  const std::size_t n = utf16.size();
  std::string result(n, '\0');
  TStoredEmit emit(result, loss);
  TComposer<TStoredEmit> composer(emit);
  const auto& table = FlatTable();
  for (std::size_t i = 0; i < n; ++i) {
    // A run of characters below the marks that no mark follows, a byte each
    // straight from the table: most of a European text.
    if (utf16[i] < kFirstMark && (i + 1 == n || !IsTableMarkUnit(utf16[i + 1]))) {
      composer.Flush();
      char*& end = emit.Out(n - i);
      char* out = end;
      do {
        const char16_t u = utf16[i];
        const int b = FlatByte(table, u);
        *out++ = b >= 0 ? static_cast<char>(b) : '?';
        if (b < 0 && loss) loss->Add(u);
        ++i;
      } while (i < n && utf16[i] < kFirstMark && (i + 1 == n || !IsTableMarkUnit(utf16[i + 1])));
      end = out;
      if (i == n) break;
    }
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    // A lone surrogate stays its own value: no byte stores it.
    composer.Put(c);
  }
  composer.Flush();
  emit.Finish();
  return result;
}

}  // namespace folion
