#include "NativeFormat.h"

#include <limits>
#include <stdexcept>

namespace folion {

namespace {

constexpr std::string_view kMagic = "QVFF0106";
constexpr std::int32_t kVersion = 65536;
constexpr std::size_t kMaxNameLength = 255;

void WriteName(TBinaryFile& file, std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  file.WriteByte(static_cast<std::uint8_t>(name.size()));
  file.WriteString(name);
}

void WriteText(TBinaryFile& file, std::string_view text) {
  file.WriteInteger(StoredLength(text));
  file.WriteString(text);
}

std::string ReadName(TBinaryFile& file) { return file.ReadString(file.ReadByte()); }

std::string ReadText(TBinaryFile& file) {
  const std::int32_t length = file.ReadInteger();
  if (length < 0) throw DamagedFileError(file.FileName());
  return file.ReadString(length);
}

std::unique_ptr<TFLDItem> ReadItem(TBinaryFile& file) {
  auto item = std::make_unique<TFLDItem>();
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
  for (std::int32_t i = 0; i < pages; ++i) group->Items.Add(ReadItem(file));
  return group;
}

void FitPosition(TOutlineContent& content) {
  FitPosition(content.Groups, content.CurrentGroup, content.CurrentItem);
}

}  // namespace

void FitPosition(const TFLDGroups& groups, std::int32_t& group, std::int32_t& item) {
  if (group == -1 || groups.Count() == 0) {
    group = -1;
    item = -1;
    return;
  }
  if (group < 0 || group >= groups.Count()) {
    group = 0;
    item = -1;
    return;
  }
  const std::int32_t pages = groups.Get(group).Items.Count();
  if (item < -1 || item >= pages) item = -1;
}

EDocumentError DamagedFileError(const std::string& fileName) {
  return EDocumentError("Soubor \"" + fileName + "\" má chybný formát nebo je poškozen.");
}

std::int32_t StoredLength(std::string_view value) {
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
  if (file.ReadInteger() != kVersion)
    throw EDocumentError("Soubor \"" + file.FileName() + "\" má chybné číslo verze.");
  const std::int32_t groups = file.ReadInteger();
  for (std::int32_t g = 0; g < groups; ++g) content.Groups.Add(ReadGroup(file));
  content.CurrentGroup = file.ReadInteger();
  content.CurrentItem = file.ReadInteger();
  FitPosition(content);
}

namespace {

std::string_view ScanText(TBinaryFile& file) {
  const std::int32_t length = file.ReadInteger();
  if (length < 0) throw DamagedFileError(file.FileName());
  return file.ReadView(length);
}

}  // namespace

void ScanNativeDocument(TBinaryFile& file, const std::function<void(const TNativeField&)>& visit) {
  if (file.ReadView(static_cast<std::int32_t>(kMagic.size())) != kMagic)
    throw DamagedFileError(file.FileName());
  if (file.ReadInteger() != kVersion)
    throw EDocumentError("Soubor \"" + file.FileName() + "\" má chybné číslo verze.");
  const std::int32_t groups = file.ReadInteger();
  TNativeField field;
  for (std::int32_t g = 0; g < groups; ++g) {
    field.Group = g;
    field.Item = -1;
    field.IsName = true;
    field.Bytes = file.ReadView(file.ReadByte());
    visit(field);
    file.ReadByte();  // expanded
    file.ReadByte();  // tag
    field.IsName = false;
    field.Bytes = ScanText(file);
    visit(field);
    file.ReadInteger();  // caret and selection
    file.ReadInteger();
    const std::int32_t pages = file.ReadInteger();
    for (std::int32_t i = 0; i < pages; ++i) {
      field.Item = i;
      field.IsName = true;
      field.Bytes = file.ReadView(file.ReadByte());
      visit(field);
      field.IsName = false;
      field.Bytes = ScanText(file);
      visit(field);
      file.ReadInteger();
      file.ReadInteger();
    }
  }
  // The position: read, so that a file cut short there fails as a load does.
  file.ReadInteger();
  file.ReadInteger();
}

}  // namespace folion
