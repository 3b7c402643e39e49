#pragma once

#include <memory>
#include <string>

#include "RecoveryPlatform.h"

namespace folion {

// Which window edits a document file: the one that holds the document's lock,
// "<state>/locks/<hash of the full path>", while the document is open in it.
// The lock dies with its process, so a crashed window holds nothing.
class TDocumentLock final {
 public:
  // The lock of the document at path; null when another process holds it.
  // Throws EInOutError when the folder cannot be written.
  static std::unique_ptr<TDocumentLock> Take(const std::string& locksFolder,
                                             const std::string& documentPath);

  // The full path of the document locked.
  const std::string& DocumentPath() const noexcept { return documentPath_; }

 private:
  TDocumentLock(std::string documentPath, std::unique_ptr<platform::TLockedFile> file)
      : documentPath_(std::move(documentPath)), file_(std::move(file)) {}

  std::string documentPath_;
  std::unique_ptr<platform::TLockedFile> file_;
};

}  // namespace folion
