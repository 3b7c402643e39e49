#pragma once

// The kinds of edit and what each of them is, in one table: every place that
// has to tell kinds apart reads its row instead of keeping its own list.
// Adding a kind means a row here and its apply function in EditApply.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace folion {

enum class TEditKind : std::uint8_t {
  ekInsertGroup,   // Group; NewGroup goes in at Group
  ekInsertPage,    // Group, Item; NewPage goes in at Item of Group
  ekRemoveGroup,   // Group
  ekRemovePage,    // Group, Item
  ekMoveGroup,     // Group to ToGroup (the index it has afterwards)
  ekMovePage,      // Group, Item to ToGroup, ToItem (the indices afterwards)
  ekRename,        // Group, Item; Bytes is the new name
  ekReplaceText,   // Group, Item; Offset, Removed bytes replaced by Bytes
  ekSetTag,        // Group; Value
  ekSetExpanded,   // Group; Value 0 or 1
  ekSetSelection,  // Group, Item; SelStart, SelLength
  ekSetPosition,   // only Position
  ekReset,         // the whole content was replaced
};

// What a recovery journal stores of an edit beyond its own fields.
enum class TEditPayload : std::uint8_t {
  epNone,
  epGroup,    // the inserted group with its pages
  epPage,     // the inserted page
  epOutline,  // the whole outline and its position
};

struct TEditKindTraits {
  TEditKind Kind;
  // Records come, go or move: an index kept elsewhere may now be another
  // record's.
  bool ShiftsIndices;
  // Work the user loses by not saving: a step of this kind makes the
  // document Modified and begins a recovery journal. A colour is no such
  // change (it is undone like one, but neither asks to be saved nor is worth
  // a journal), nor is a reset: after it the document is what was loaded.
  bool ChangesContent;
  // Applied and reported, never a step of the history: the caret and
  // selection, the position, an expanded group.
  bool ViewState;
  // A record's place or name changes: lists of records (found ones, the
  // tree's) are off.
  bool ChangesOutline;
  // The kind's number in a recovery journal; fixed once written, never
  // reused (docs/recovery-format.md).
  std::uint8_t JournalCode;
  TEditPayload Payload;
};

// In the order of TEditKind.
inline constexpr std::array<TEditKindTraits, 13> kEditKinds{{
    // kind, shifts indices, changes content, view state, changes outline, journal code, payload
    {TEditKind::ekInsertGroup, true, true, false, true, 0, TEditPayload::epGroup},
    {TEditKind::ekInsertPage, true, true, false, true, 1, TEditPayload::epPage},
    {TEditKind::ekRemoveGroup, true, true, false, true, 2, TEditPayload::epNone},
    {TEditKind::ekRemovePage, true, true, false, true, 3, TEditPayload::epNone},
    {TEditKind::ekMoveGroup, true, true, false, true, 4, TEditPayload::epNone},
    {TEditKind::ekMovePage, true, true, false, true, 5, TEditPayload::epNone},
    {TEditKind::ekRename, false, true, false, true, 6, TEditPayload::epNone},
    {TEditKind::ekReplaceText, false, true, false, false, 7, TEditPayload::epNone},
    {TEditKind::ekSetTag, false, false, false, false, 8, TEditPayload::epNone},
    {TEditKind::ekSetExpanded, false, false, true, false, 9, TEditPayload::epNone},
    {TEditKind::ekSetSelection, false, false, true, false, 10, TEditPayload::epNone},
    {TEditKind::ekSetPosition, false, false, true, false, 11, TEditPayload::epNone},
    {TEditKind::ekReset, true, false, false, true, 12, TEditPayload::epOutline},
}};

namespace edit_kinds_internal {

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kEditKinds.size(); ++i)
    if (static_cast<std::size_t>(kEditKinds[i].Kind) != i) return false;
  return static_cast<std::size_t>(TEditKind::ekReset) + 1 == kEditKinds.size();
}

constexpr bool CodesUnique() {
  for (std::size_t i = 0; i < kEditKinds.size(); ++i)
    for (std::size_t j = i + 1; j < kEditKinds.size(); ++j)
      if (kEditKinds[i].JournalCode == kEditKinds[j].JournalCode) return false;
  return true;
}

}  // namespace edit_kinds_internal

static_assert(edit_kinds_internal::RowsInOrder(), "one row per kind, in the enum's order");
static_assert(edit_kinds_internal::CodesUnique(), "a journal code names one kind");

constexpr const TEditKindTraits& KindTraits(TEditKind kind) {
  return kEditKinds[static_cast<std::size_t>(kind)];
}

namespace edit_kinds_internal {

// Code to kind, 255 for a code no kind has: a replay looks up every record.
constexpr std::array<std::uint8_t, 256> CodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::uint8_t& kind : table) kind = 255;
  for (const TEditKindTraits& row : kEditKinds)
    table[row.JournalCode] = static_cast<std::uint8_t>(row.Kind);
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kKindOfCode = CodeTable();

}  // namespace edit_kinds_internal

// The kind a journal code stands for; nullopt for a code no kind has.
constexpr std::optional<TEditKind> KindOfJournalCode(std::uint8_t code) {
  const std::uint8_t kind = edit_kinds_internal::kKindOfCode[code];
  if (kind == 255) return std::nullopt;
  return static_cast<TEditKind>(kind);
}

}  // namespace folion
