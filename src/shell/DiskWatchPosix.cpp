#include "DiskWatch.h"

namespace folion {

// inotify holds nothing: a watched folder can be removed or renamed.
bool TDiskWatch::SystemNoticesHoldTheFolder() noexcept { return false; }

}  // namespace folion
