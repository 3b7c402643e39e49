/*
 * Creates, saves and loads the outline document, with the file extension alone choosing the legacy
 * or native format. Save and Load take FileHash only after TBinaryFile's Commit succeeds, so an
 * earlier throw keeps the old hash.
 */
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
  // Registered before Commit, which is what calls it.
  if (BeforeReplace) file.BeforeReplace(BeforeReplace);
  file.Commit();
  // Commit flushes the last buffered bytes into the hash; taken earlier, the value would miss
  // them.
  FileHash = file.ContentHash();
}

void TAppDocument::Load() {
  // Read everything first; the document changes only when the whole file has
  // been read.
  TOutlineContent content;
  std::uint64_t hash = 0;
  {
    TBinaryFile file(FileName, bmRead);
    if (IsLegacyFileName(FileName))
      ReadLegacyDocument(file, content);
    else
      ReadNativeDocument(file, content);
    // Also hashes bytes the format reader left unread in a regular file.
    file.Commit();
    hash = file.ContentHash();
  }
  Groups = std::move(content.Groups);
  CurrentGroup = content.CurrentGroup;
  CurrentItem = content.CurrentItem;
  FileHash = hash;
}

}  // namespace folion
