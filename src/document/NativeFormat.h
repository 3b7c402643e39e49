#pragma once

#include <cstdint>

#include "BinaryFile.h"
#include "FLDocumentObjects.h"

namespace folion {

// The outline and the position as one file holds them.
struct TOutlineContent {
  TFLDGroups Groups;
  std::int32_t CurrentGroup = -1;
  std::int32_t CurrentItem = -1;
};

// Native ".fld" format, magic "QVFF0106", version 65536.
void WriteNativeDocument(TBinaryFile& file, const TFLDGroups& groups, std::int32_t currentGroup,
                         std::int32_t currentItem);
// Reads a whole file into content; a stored position that does not fit the
// outline read is replaced by one that does.
void ReadNativeDocument(TBinaryFile& file, TOutlineContent& content);

}  // namespace folion
