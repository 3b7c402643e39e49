#pragma once

#include "BinaryFile.h"
#include "FLDocumentObjects.h"
#include "NativeFormat.h"

namespace folion {

// Page-list ".tsd" format of the earlier program, magic "QVSL0104" (also read:
// "QVFF0104"). Flat entries; a heading that begins with a space is a page.
void WriteLegacyDocument(TBinaryFile& file, const TFLDGroups& groups);
void ReadLegacyDocument(TBinaryFile& file, TOutlineContent& content);

}  // namespace folion
