#include "DiskWatch.h"

namespace folion {

// A change notice on Windows keeps a handle on the folder it watches: the
// user could no longer delete or rename the folder of an open document.
bool TDiskWatch::UseSystemNotices() noexcept { return false; }

// Looks alone, often enough that a change is noticed within a second.
int TDiskWatch::PollMs() noexcept { return 400; }

}  // namespace folion
