#include "StaleTemporaries.h"

#include <filesystem>
#include <system_error>

#include "RecoveryPlatform.h"

namespace folion {

namespace fs = std::filesystem;

// The save keeps at most 200 bytes of the name (see the binary file's
// writer), then adds eight random letters or digits.
TTemporaryNames::TTemporaryNames(const std::string& baseName)
    : stem_("." + baseName.substr(0, 200) + ".") {}

bool TTemporaryNames::Match(const std::string& name) const {
  const std::string& stem = stem_;
  constexpr std::size_t kRandom = 8;
  if (name.size() != stem.size() + kRandom + 4 || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return false;
  for (std::size_t i = stem.size(); i < stem.size() + kRandom; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

int RemoveStaleTemporaries(const std::string& documentPath, std::int64_t minAgeSeconds) {
  int removed = 0;
  try {
    std::error_code error;
    fs::path target = platform::FsPath(documentPath);
    // The save writes beside the file its links lead to.
    const fs::path resolved = fs::canonical(target, error);
    if (!error) target = resolved;
    const TTemporaryNames temporaries(platform::Utf8Of(target.filename()));
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = platform::Utf8Of(it->path().filename());
      if (!temporaries.Match(name)) continue;
      if (platform::RemoveAbandonedTemporary(platform::Utf8Of(it->path()), minAgeSeconds))
        ++removed;
    }
  } catch (...) {
    // Tidying up never fails a save that has succeeded.
  }
  return removed;
}

}  // namespace folion
