#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "BinaryFile.h"
#include "Document.h"
#include "FLDocumentObjects.h"

namespace folion {

// The outline and the position as one file holds them.
struct TOutlineContent {
  TFLDGroups Groups;
  std::int32_t CurrentGroup = -1;
  std::int32_t CurrentItem = -1;
};

// The position a file stores, made to fit its outline as a load does.
struct TNativePosition {
  std::int32_t CurrentGroup = -1;
  std::int32_t CurrentItem = -1;
};

// A damaged file (or journal) may hold a position outside the outline: the
// nearest one that exists takes its place, so that no user of the position
// meets a list error.
TNativePosition FittedPosition(const TFLDGroups& groups, TNativePosition position);
// The same for an outline that holds its Groups and its CurrentGroup and
// CurrentItem (a document, a content read).
template <class TOutline>
void FitPosition(TOutline& outline) {
  const TNativePosition fitted = FittedPosition(
      outline.Groups, {.CurrentGroup = outline.CurrentGroup, .CurrentItem = outline.CurrentItem});
  outline.CurrentGroup = fitted.CurrentGroup;
  outline.CurrentItem = fitted.CurrentItem;
}

// "The file is damaged or not in the format", shared by both readers.
EDocumentError DamagedFileError(const std::string& fileName);
// The 32-bit length a file stores for value; a longer value cannot be stored.
std::int32_t StoredLength(std::string_view value);

// Native ".fld" format, magic "QVFF0106", version 65536.
void WriteNativeDocument(TBinaryFile& file, const TFLDGroups& groups, std::int32_t currentGroup,
                         std::int32_t currentItem);
// Reads a whole file into content; a stored position that does not fit the
// outline read is replaced by one that does.
void ReadNativeDocument(TBinaryFile& file, TOutlineContent& content);

// One group or page as a scan meets it: a group before its pages.
struct TNativeRecord {
  std::int32_t Group = 0;
  // -1 for the group itself.
  std::int32_t Item = -1;
  // Copied: reading the text may move the read buffer.
  std::string Name;
  // Where the bytes lie in the file's read buffer: valid during the call.
  std::string_view Text;
  bool Expanded = false;
  std::uint8_t Tag = 0;
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
};

// Hands every group and page of a native file to visit in the file's order
// without building the outline, and returns the position; fails as
// ReadNativeDocument does on a damaged file, after the records before the
// damage.
TNativePosition ScanNativeRecords(TBinaryFile& file,
                                  const std::function<void(const TNativeRecord&)>& visit);

// One name or text as a scan meets it.
struct TNativeField {
  std::int32_t Group = 0;
  // -1 for the group's own name and text.
  std::int32_t Item = -1;
  bool IsName = true;
  // Valid during the call.
  std::string_view Bytes;
};

// Every name and text, as ScanNativeRecords meets them: a record's name, then
// its text.
void ScanNativeDocument(TBinaryFile& file, const std::function<void(const TNativeField&)>& visit);

}  // namespace folion
