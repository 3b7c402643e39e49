#pragma once

#include <optional>
#include <string>

#include "FileIdentity.h"

namespace folion {

// The bytes of each open document's file as the window last took them in
// (loaded, saved or merged): the base of a three-way merge when another
// program changes the file. One file per document, named by the hash of its
// full path, in a folder only the user may enter (0700); a copy is readable
// by the user alone (0600). A link is never followed into or out of it.
class TMergeBaseStore {
 public:
  explicit TMergeBaseStore(std::string folder);

  // Keeps the file at documentPath, whose bytes identity describes. A second
  // name for the same file (no bytes copied) when it has no other names and
  // is still the file identity describes, else a copy, checked against the
  // identity's hash. A failure only leaves no base behind.
  void Keep(const std::string& documentPath, const TFileIdentity& identity) noexcept;
  // The kept base of documentPath, when its bytes still hash to hash (another
  // program writing the document in place also writes a second name of it).
  std::optional<std::string> Find(const std::string& documentPath, std::uint64_t hash) const;
  void Forget(const std::string& documentPath) noexcept;

  const std::string& Folder() const noexcept { return folder_; }

 private:
  std::string PathFor(const std::string& documentPath) const;
  bool MakeFolder() const;

  std::string folder_;
};

}  // namespace folion
