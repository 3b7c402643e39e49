#include "DesktopRegistry.h"
#include "WinRegistry.h"

namespace folion {

std::unique_ptr<TRegistryLayer> MakeDesktopRegistry(const QString& /*programFile*/) {
  return std::make_unique<TWinRegistry>();
}

}  // namespace folion
