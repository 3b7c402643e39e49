#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FLDocumentObjects.h"
#include "SearchFolding.h"

namespace folion {

// A pattern made ready for one set of options. It matches the document's own
// Windows-1250 bytes through the options' fold table; a hit is as long as
// the pattern. An empty pattern finds nothing.
class TMatcher {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  TMatcher(std::string_view pattern, TSearchOptions options);

  std::size_t Size() const noexcept { return folded_.size(); }
  bool Empty() const noexcept { return folded_.empty(); }
  TSearchOptions Options() const noexcept { return options_; }

  // The first hit starting at or after `from`.
  std::size_t Find(std::string_view text, std::size_t from = 0) const noexcept;
  // The last hit starting before `before` (npos: anywhere in the text).
  std::size_t FindLast(std::string_view text, std::size_t before = npos) const noexcept;
  bool MatchesAt(std::string_view text, std::size_t at) const noexcept;
  // Hits that do not overlap, each searched after the end of the one before.
  std::size_t Count(std::string_view text) const noexcept;

 private:
  struct TByteClass {
    std::size_t offset = 0;  // in the pattern
    std::uint8_t size = 0;
    std::uint8_t members[256] = {};
  };
  std::size_t FindScalar(const std::uint8_t* text, std::size_t from,
                         std::size_t last) const noexcept;
  bool Verify(const std::uint8_t* at) const noexcept;

  TSearchOptions options_;
  const TFoldTable* fold_;
  std::string folded_;
  // The two pattern bytes that are tested first, chosen as the least likely
  // to occur; only where both fit is the whole pattern compared.
  TByteClass first_;
  TByteClass second_;
};

// The widest block the scan may test at once, in bytes: 32 (the default;
// AVX2 where the processor has it), 16 (SSE2) or 0 (byte by byte), so that
// tests can reach each way on any machine.
void SetSearchVectorLimit(unsigned bytes) noexcept;

// Every hit that does not overlap the one before, with `replacement` put in
// its place; `count` receives the number of hits.
std::string ReplaceAll(std::string_view text, const TMatcher& matcher, std::string_view replacement,
                       std::size_t* count = nullptr);

// The pattern typed as UTF-8 in the code page's bytes, prepared for options
// as PrepareSearchPattern (SearchPattern.h) says; none when it holds a
// character no document can contain or the UTF-8 is ill-formed.
std::optional<std::string> PatternFromUtf8(std::string_view utf8, TSearchOptions options = {});

// A line of a text. Lines end at CR LF, LF or CR; the break is not part of it.
struct TLine {
  std::uint32_t Number = 1;  // from 1
  std::size_t Start = 0;
  std::size_t End = 0;
};

TLine LineAt(std::string_view text, std::size_t offset) noexcept;

// The lines of one text for offsets asked in rising order, as hits come: each
// is found from the one asked before, so a page with many hits is read once.
// An offset before the current line starts again from the top.
class TLineCursor {
 public:
  explicit TLineCursor(std::string_view text) noexcept : text_(text) {}
  TLine At(std::size_t offset) noexcept;

 private:
  std::string_view text_;
  TLine line_;
  std::size_t counted_ = 0;  // bytes read for breaks
  bool ended_ = false;       // line_.End found
};

enum TSearchField : std::uint8_t { sfName, sfText };

// One hit in the notebook. `Item` is -1 for a group's own name and text.
struct TSearchHit {
  std::int32_t Group = 0;
  std::int32_t Item = -1;
  TSearchField Field = sfText;
  std::uint32_t Line = 1;  // of the field, from 1
  std::size_t Offset = 0;  // in the field's bytes

  friend bool operator==(const TSearchHit&, const TSearchHit&) = default;
};

// The hits in one field's bytes, with their lines.
void FindInField(const TMatcher& matcher, std::string_view bytes, std::int32_t group,
                 std::int32_t item, TSearchField field, std::vector<TSearchHit>& hits);

// The bytes a hit lies in; empty when the record is gone.
std::string_view FieldOf(const TFLDGroups& groups, TPosition record, TSearchField field);

// A search through the whole notebook that can be done in steps: group name,
// group text, then each page's name and text, in the tree's order. Between
// steps the notebook may change; the search then never reads past the
// current lists, but its later hits follow the new indices, so the owner
// starts again after an edit.
class TNotebookSearch {
 public:
  TNotebookSearch(const TFLDGroups& groups, std::string_view pattern, TSearchOptions options);

  // Searches whole fields until at least `budget` bytes have been read (one
  // field at the least) and appends their hits. False once the notebook is
  // done.
  bool Step(std::vector<TSearchHit>& hits, std::size_t budget);
  bool Finished() const noexcept;
  const TMatcher& Matcher() const noexcept { return matcher_; }

 private:
  void Advance() noexcept;

  const TFLDGroups& groups_;
  TMatcher matcher_;
  std::int32_t group_ = 0;
  std::int32_t item_ = -1;
  TSearchField field_ = sfName;
};

// The whole notebook at once.
std::vector<TSearchHit> FindInNotebook(const TFLDGroups& groups, std::string_view pattern,
                                       TSearchOptions options);

}  // namespace folion
