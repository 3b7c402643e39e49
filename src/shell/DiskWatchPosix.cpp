#include "DiskWatch.h"

namespace folion {

bool TDiskWatch::UseSystemNotices() noexcept { return true; }

// The notices come at once; the look only catches what they miss.
int TDiskWatch::PollMs() noexcept { return kPollMs; }

}  // namespace folion
