#include "NativeFormat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace folion {

namespace {

constexpr std::string_view kMagic = "QVFF0106";
constexpr std::int32_t kVersion = 65536;
constexpr std::size_t kMaxNameLength = 255;

void WriteName(TBinaryFile& file, std::string_view name) {
  // The length is stored in one byte, so a longer name is cut: 300 bytes are written as the first
  // 255.
  name = name.substr(0, kMaxNameLength);
  file.WriteByte(static_cast<std::uint8_t>(name.size()));
  file.WriteString(name);
}

void WriteText(TBinaryFile& file, std::string_view text) {
  file.WriteInteger(StoredLength(text));
  file.WriteString(text);
}

// A length from one byte is 0 to 255, so it needs no check for a negative value, unlike the one in
// ReadText.
std::string ReadName(TBinaryFile& file) { return file.ReadString(file.ReadByte()); }

std::string ReadText(TBinaryFile& file) {
  const std::int32_t length = file.ReadInteger();
  if (length < 0) throw DamagedFileError(file.FileName());
  return file.ReadString(length);
}

std::unique_ptr<TFLDItem> ReadItem(TBinaryFile& file) {
  auto item = std::make_unique<TFLDItem>();
  // Each field is read in its own statement, which fixes the order of the reads to that of the
  // file.
  item->Name = ReadName(file);
  item->Text = ReadText(file);
  item->SelStart = file.ReadInteger();
  item->SelLength = file.ReadInteger();
  return item;
}

std::unique_ptr<TFLDGroup> ReadGroup(TBinaryFile& file) {
  auto group = std::make_unique<TFLDGroup>();
  group->Name = ReadName(file);
  group->Expanded = file.ReadByte() != 0;
  group->Tag = file.ReadByte();
  group->Text = ReadText(file);
  group->SelStart = file.ReadInteger();
  group->SelLength = file.ReadInteger();
  const std::int32_t pages = file.ReadInteger();
  // A count of zero or less gives a group without pages.
  for (std::int32_t i = 0; i < pages; ++i) group->Items.Add(ReadItem(file));
  return group;
}

}  // namespace

namespace {

// The rule of FitPosition for an outline known by its count of groups and
// what pagesOf tells of each.
template <class TPagesOf>
TNativePosition FitPositionTo(std::int32_t groups, TPagesOf pagesOf, TNativePosition position) {
  const std::int32_t group = position.CurrentGroup;
  if (group == -1 || groups == 0) return {};
  if (group < 0 || group >= groups) return {.CurrentGroup = 0, .CurrentItem = -1};
  const std::int32_t pages = pagesOf(group);
  if (position.CurrentItem < -1 || position.CurrentItem >= pages) position.CurrentItem = -1;
  return position;
}

}  // namespace

TNativePosition FittedPosition(const TFLDGroups& groups, TNativePosition position) {
  return FitPositionTo(
      groups.Count(), [&](std::int32_t g) { return groups.Get(g).Items.Count(); }, position);
}

// Only builds the exception; the caller has to throw it.
EDocumentError DamagedFileError(const std::string& fileName) {
  return EDocumentError("Soubor \"" + fileName + "\" má chybný formát nebo je poškozen.");
}

std::int32_t StoredLength(std::string_view value) {
  // The check comes before the cast, which would otherwise turn a huge size into a wrong or
  // negative length.
  if (value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("Text too long to be stored");
  return static_cast<std::int32_t>(value.size());
}

void WriteNativeDocument(TBinaryFile& file, const TFLDGroups& groups, std::int32_t currentGroup,
                         std::int32_t currentItem) {
  file.WriteString(kMagic);
  file.WriteInteger(kVersion);
  file.WriteInteger(groups.Count());
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    WriteName(file, group.Name);
    file.WriteByte(group.Expanded ? 1 : 0);
    file.WriteByte(group.Tag);
    WriteText(file, group.Text);
    file.WriteInteger(group.SelStart);
    file.WriteInteger(group.SelLength);
    file.WriteInteger(group.Items.Count());
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& item = group.Items.Get(i);
      WriteName(file, item.Name);
      WriteText(file, item.Text);
      file.WriteInteger(item.SelStart);
      file.WriteInteger(item.SelLength);
    }
  }
  file.WriteInteger(currentGroup);
  file.WriteInteger(currentItem);
}

void ReadNativeDocument(TBinaryFile& file, TOutlineContent& content) {
  if (file.ReadString(static_cast<std::int32_t>(kMagic.size())) != kMagic)
    throw DamagedFileError(file.FileName());
  // An unknown version gets its own message, as the magic has already matched.
  if (file.ReadInteger() != kVersion)
    throw EDocumentError("Soubor \"" + file.FileName() + "\" má chybné číslo verze.");
  const std::int32_t groups = file.ReadInteger();
  for (std::int32_t g = 0; g < groups; ++g) content.Groups.Add(ReadGroup(file));
  content.CurrentGroup = file.ReadInteger();
  content.CurrentItem = file.ReadInteger();
  // The position can be checked only now, when all groups and their pages are loaded.
  FitPosition(content);
}

namespace {

std::int32_t IntegerAt(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return static_cast<std::int32_t>(value);
}

// A text with the integers stored after it, read as one view so that the
// text stays where it lies while they are read.
struct TScannedText {
  std::string_view Text;
  std::int32_t After[3] = {};
};

TScannedText ScanText(TBinaryFile& file, std::size_t integersAfter) {
  const std::int32_t length = file.ReadInteger();
  if (length < 0) throw DamagedFileError(file.FileName());
  const auto size = static_cast<std::size_t>(length);
  const std::string_view bytes = file.ReadView(size + 4 * integersAfter);
  TScannedText scanned;
  scanned.Text = bytes.substr(0, size);
  for (std::size_t i = 0; i < integersAfter; ++i) scanned.After[i] = IntegerAt(bytes, size + 4 * i);
  return scanned;
}

}  // namespace

TNativePosition ScanNativeRecords(TBinaryFile& file,
                                  const std::function<void(const TNativeRecord&)>& visit) {
  if (file.ReadView(kMagic.size()) != kMagic) throw DamagedFileError(file.FileName());
  if (file.ReadInteger() != kVersion)
    throw EDocumentError("Soubor \"" + file.FileName() + "\" má chybné číslo verze.");
  const std::int32_t groups = std::max(file.ReadInteger(), 0);
  // What the position is fitted to: the pages of each group.
  std::vector<std::int32_t> pagesOf;
  TNativeRecord record;
  for (std::int32_t g = 0; g < groups; ++g) {
    record.Group = g;
    record.Item = -1;
    record.Name.assign(file.ReadView(file.ReadByte()));
    record.Expanded = file.ReadByte() != 0;
    record.Tag = file.ReadByte();
    const TScannedText text = ScanText(file, 3);
    record.Text = text.Text;
    record.SelStart = text.After[0];
    record.SelLength = text.After[1];
    const std::int32_t pages = std::max(text.After[2], 0);
    visit(record);
    record.Expanded = false;
    record.Tag = 0;
    for (std::int32_t i = 0; i < pages; ++i) {
      record.Item = i;
      record.Name.assign(file.ReadView(file.ReadByte()));
      const TScannedText text = ScanText(file, 2);
      record.Text = text.Text;
      record.SelStart = text.After[0];
      record.SelLength = text.After[1];
      visit(record);
    }
    pagesOf.push_back(pages);
  }
  TNativePosition position;
  position.CurrentGroup = file.ReadInteger();
  position.CurrentItem = file.ReadInteger();
  return FitPositionTo(
      static_cast<std::int32_t>(pagesOf.size()),
      [&](std::int32_t g) { return pagesOf[static_cast<std::size_t>(g)]; }, position);
}

void ScanNativeDocument(TBinaryFile& file, const std::function<void(const TNativeField&)>& visit) {
  TNativeField field;
  ScanNativeRecords(file, [&](const TNativeRecord& record) {
    field.Group = record.Group;
    field.Item = record.Item;
    field.IsName = true;
    field.Bytes = record.Name;
    visit(field);
    field.IsName = false;
    field.Bytes = record.Text;
    visit(field);
  });
}

}  // namespace folion
