#include "MappedFile.h"

namespace folion {

// Windows reads the file instead: a view could not let go of what was read.
std::unique_ptr<TMappedFile> TMappedFile::Open(const std::string& /*fileName*/) { return nullptr; }

}  // namespace folion
