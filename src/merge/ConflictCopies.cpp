#include "ConflictCopies.h"

#include <string>

#include "Document.h"

namespace folion {

bool IsConflictCopyName(std::string_view documentName, std::string_view candidate) noexcept {
  const std::string_view extension = ExtractFileExt(documentName);
  const std::string_view stem = documentName.substr(0, documentName.size() - extension.size());
  if (stem.empty() || candidate.size() <= documentName.size() ||
      candidate.substr(0, stem.size()) != stem ||
      candidate.substr(candidate.size() - extension.size()) != extension)
    return false;
  const std::string_view middle =
      candidate.substr(stem.size(), candidate.size() - stem.size() - extension.size());
  constexpr std::string_view kSyncConflict = ".sync-conflict-";
  if (middle.size() > kSyncConflict.size() &&
      middle.substr(0, kSyncConflict.size()) == kSyncConflict)
    return true;
  return middle.size() > 3 && middle.substr(0, 2) == " (" && middle.back() == ')' &&
         middle.find("conflicted copy") != std::string_view::npos;
}

}  // namespace folion
