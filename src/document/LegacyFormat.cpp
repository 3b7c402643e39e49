/*
 * Stores an outline as a flat run of heading and text pairs, in which a leading space in the
 * heading marks a page of the latest group. Writing flattens the groups in order, and reading
 * rebuilds them by remembering the last group added. Selections, Expanded, Tag and the current
 * position are not stored, so reading sets its own values or leaves the defaults.
 */
#include "LegacyFormat.h"

namespace folion {

namespace {

constexpr std::string_view kMagic = "QVSL0104";
constexpr std::string_view kOlderMagic = "QVFF0104";
constexpr std::string_view kPageIndent = "  ";

void WriteEntryString(TBinaryFile& file, std::string_view value) {
  file.WriteInteger(StoredLength(value));
  file.WriteString(value);
}

std::string ReadEntryString(TBinaryFile& file) {
  const std::int32_t length = file.ReadInteger();
  // A negative length can only come from a damaged file and is refused before it reaches
  // ReadString.
  if (length < 0) throw DamagedFileError(file.FileName());
  return file.ReadString(length);
}

bool IsPageHeading(std::string_view heading) noexcept {
  return !heading.empty() && heading.front() == ' ';
}

// A page's heading loses its indent: every leading space or control byte.
std::string PageName(std::string_view heading) {
  // "  Notes" becomes "Notes"; a heading of nothing but spaces gives an empty name.
  std::size_t start = 0;
  while (start < heading.size() && static_cast<unsigned char>(heading[start]) <= 0x20) ++start;
  return std::string(heading.substr(start));
}

}  // namespace

void WriteLegacyDocument(TBinaryFile& file, const TFLDGroups& groups) {
  // The count covers groups and pages alike: two groups with 3 and 1 pages make 6 entries.
  std::int32_t entries = groups.Count();
  for (std::int32_t g = 0; g < groups.Count(); ++g) entries += groups.Get(g).Items.Count();

  file.WriteString(kMagic);
  file.WriteInteger(entries);
  std::string heading;
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    WriteEntryString(file, group.Name);
    WriteEntryString(file, group.Text);
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& item = group.Items.Get(i);
      heading.assign(kPageIndent);
      heading += item.Name;
      WriteEntryString(file, heading);
      WriteEntryString(file, item.Text);
    }
  }
  file.WriteInteger(0);
}

void ReadLegacyDocument(TBinaryFile& file, TOutlineContent& content) {
  const std::string magic = file.ReadString(static_cast<std::int32_t>(kMagic.size()));
  if (magic != kMagic && magic != kOlderMagic) throw DamagedFileError(file.FileName());

  const std::int32_t entries = file.ReadInteger();
  TFLDGroup* lastGroup = nullptr;
  for (std::int32_t e = 0; e < entries; ++e) {
    const std::string heading = ReadEntryString(file);
    if (IsPageHeading(heading)) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = PageName(heading);
      // The text is read even when the page is then dropped, because the next heading starts right
      // after it.
      item->Text = ReadEntryString(file);
      // A page before the first group has nowhere to go.
      if (lastGroup != nullptr) lastGroup->Items.Add(std::move(item));
      continue;
    }
    auto group = std::make_unique<TFLDGroup>();
    group->Name = heading;
    group->Expanded = true;
    group->Text = ReadEntryString(file);
    // The pointer must be taken before the move below empties group.
    lastGroup = group.get();
    content.Groups.Add(std::move(group));
  }
  const bool any = content.Groups.Count() > 0;
  // The first group becomes current with no page chosen; an outline without groups gets -1 for
  // both.
  content.CurrentGroup = any ? 0 : -1;
  content.CurrentItem = -1;
}

}  // namespace folion
