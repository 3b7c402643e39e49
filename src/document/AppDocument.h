#pragma once

#include <cstdint>
#include <functional>

#include "Document.h"
#include "FLDocumentObjects.h"

namespace folion {

// The application's document: the outline and the current position.
//
// Position: CurrentGroup -1 selects nothing; CurrentItem -1 selects the group
// itself, otherwise a page of that group.
class TAppDocument final : public TDocument {
 public:
  TAppDocument() = default;

  TFLDGroups Groups;
  std::int32_t CurrentGroup = 0;
  std::int32_t CurrentItem = 0;

  // One group "Skupina 1" holding one page "Strana 1", that page selected.
  void New() override;
  // Writes FileName in the format its extension chooses (".tsd": legacy).
  // The previous file is replaced only once the new one is complete.
  void Save() override;
  // Replaces the content by what FileName holds. All or nothing: on failure the
  // groups and the position are exactly as before.
  void Load() override;
  void Print() override {}

  // Called by Save once the new file is complete, just before it replaces the
  // old one (which is still in place then, to be kept as a version).
  std::function<void()> BeforeReplace;
  // TContentHash of the bytes the last Load read or Save wrote.
  std::uint64_t FileHash = 0;

  // True when the extension is exactly ".tsd".
  static bool IsLegacyFileName(const std::string& fileName) noexcept;
};

}  // namespace folion
