#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace folion {

// A file that is not a valid document; the message is formatted by the raiser.
class EDocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The extension of a file name: from the last "." that comes after the last
// folder separator ("\", ":" and, on this platform, "/"), dot included.
std::string_view ExtractFileExt(std::string_view fileName) noexcept;

class TDocument {
 public:
  TDocument() = default;
  virtual ~TDocument() = default;
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  std::string FileName;
  std::string Title;
  bool Named = false;
  bool Modified = false;

  // Sets FileName and derives Title (no folder, no extension); nothing else.
  void SetFileName(const std::string& fileName);

  virtual void New() = 0;
  virtual void Save() = 0;
  virtual void Load() = 0;
  virtual void Print() = 0;
};

}  // namespace folion
