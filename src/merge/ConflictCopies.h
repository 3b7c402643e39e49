#pragma once

#include <string_view>

namespace folion {

// Whether candidate (a file name, no folder) is a sync tool's conflict copy
// of the document named documentName: "NAME.sync-conflict-*EXT" (one
// tool's), "NAME (... conflicted copy ...)EXT" (two others').
bool IsConflictCopyName(std::string_view documentName, std::string_view candidate) noexcept;

}  // namespace folion
