#include "DiskWatch.h"

namespace folion {

// A change notice holds a handle on the folder: while it is open, Explorer
// can neither rename nor delete the folder of the open document.
bool TDiskWatch::SystemNoticesHoldTheFolder() noexcept { return true; }

}  // namespace folion
