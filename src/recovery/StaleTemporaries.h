#pragma once

#include <cstdint>
#include <string>

namespace folion {

// Removes the temporary files (".NAME.xxxxxxxx.tmp") that interrupted saves
// of the document at documentPath left beside it, but only those whose
// creating program is gone and that were last written minAgeSeconds ago or
// earlier. Returns how many were removed; never throws.
int RemoveStaleTemporaries(const std::string& documentPath, std::int64_t minAgeSeconds = 10);

// The names a save of a file named baseName gives its temporaries.
class TTemporaryNames final {
 public:
  explicit TTemporaryNames(const std::string& baseName);
  bool Match(const std::string& name) const;

 private:
  std::string stem_;
};

}  // namespace folion
