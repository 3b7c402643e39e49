/*
 * Splits file names as text alone, without touching the disk.
 */
#include "Document.h"

namespace folion {

namespace {

// "/" separates folders here as well as "\" and ":".
constexpr std::string_view kSeparators = "\\:/";

}  // namespace

std::string_view ExtractFileExt(std::string_view fileName) noexcept {
  // Searching for dot and separators together rejects dots in folders: "a.b\c" stops at the
  // backslash and has no extension.
  const auto last = fileName.find_last_of(".\\:/");
  if (last == std::string_view::npos || fileName[last] != '.') return {};
  return fileName.substr(last);
}

void TDocument::SetFileName(const std::string& fileName) {
  FileName = fileName;
  std::string_view title = fileName;
  // Only the last extension goes: "C:\x\a.b.txt" gives the title "a.b".
  title.remove_suffix(ExtractFileExt(fileName).size());
  const auto separator = title.find_last_of(kSeparators);
  if (separator != std::string_view::npos) title.remove_prefix(separator + 1);
  Title = std::string(title);
}

}  // namespace folion
