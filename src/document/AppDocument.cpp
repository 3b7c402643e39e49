#include "AppDocument.h"

#include "BinaryFile.h"
#include "LegacyFormat.h"
#include "NativeFormat.h"

namespace folion {

bool TAppDocument::IsLegacyFileName(const std::string& fileName) noexcept {
  return ExtractFileExt(fileName) == ".tsd";
}

void TAppDocument::New() {
  Groups.Clear();
  auto group = std::make_unique<TFLDGroup>();
  group->Name = "Skupina 1";
  auto item = std::make_unique<TFLDItem>();
  item->Name = "Strana 1";
  group->Items.Add(std::move(item));
  Groups.Add(std::move(group));
  CurrentGroup = 0;
  CurrentItem = 0;
}

void TAppDocument::Save() {
  TBinaryFile file(FileName, bmWrite);
  if (IsLegacyFileName(FileName))
    WriteLegacyDocument(file, Groups);
  else
    WriteNativeDocument(file, Groups, CurrentGroup, CurrentItem);
  file.Commit();
}

void TAppDocument::Load() {
  // Read everything first; the document changes only when the whole file has
  // been read.
  TOutlineContent content;
  {
    TBinaryFile file(FileName, bmRead);
    if (IsLegacyFileName(FileName))
      ReadLegacyDocument(file, content);
    else
      ReadNativeDocument(file, content);
    file.Commit();
  }
  Groups = std::move(content.Groups);
  CurrentGroup = content.CurrentGroup;
  CurrentItem = content.CurrentItem;
}

}  // namespace folion
