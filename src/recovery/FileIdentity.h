#pragma once

#include <cstdint>
#include <string>

#include "RecoveryPlatform.h"

namespace folion {

// What identifies the bytes of a document file as the ones the window loaded
// or last saved.
struct TFileIdentity {
  platform::TFileStat stat;
  // TContentHash of the whole file.
  std::uint64_t hash = 0;

  bool operator==(const TFileIdentity&) const = default;
};

// The hash of a regular file's bytes, read front to back. Throws
// EInOutError, also for anything but a regular file.
std::uint64_t HashOfFile(const std::string& path);

// Stat and hash of the file now at path; stat.exists false when there is none.
TFileIdentity IdentityOfFile(const std::string& path);

enum class TDiskChange : std::uint8_t {
  // The bytes are those of known (a touched file with the same bytes is one).
  Unchanged,
  // Other bytes, or another file, now at path.
  Changed,
  // Nothing at path any more: writing it overwrites nothing.
  Missing,
};

// Compares the file at path with known. The bytes are hashed only when stat
// alone cannot tell; when they turn out unchanged, known takes the new stat so
// that the next check is cheap again.
TDiskChange CheckDiskFile(TFileIdentity& known, const std::string& path);

}  // namespace folion
