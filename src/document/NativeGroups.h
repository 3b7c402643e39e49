#pragma once

// The groups of a native file, the bulk of a load (inside the core).

#include <cstdint>
#include <memory>

#include "BinaryFile.h"
#include "FLDocumentObjects.h"

namespace folion {

// One group with its pages, read field by field as the file delivers them.
std::unique_ptr<TFLDGroup> ReadNativeGroup(TBinaryFile& file);

// Reads count groups (none when count is not positive) and adds them to
// groups in the file's order, exactly as count calls of ReadNativeGroup
// would, and fails where they would. A large file is read in blocks of whole
// groups, which other threads build while the next block is read.
void ReadNativeGroups(TBinaryFile& file, std::int32_t count, TFLDGroups& groups);

}  // namespace folion
