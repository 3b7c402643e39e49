/*
 * Cuts names at their last separator as plain text, without asking the file system, so the
 * FolderPart and NamePart of one name always join back to it.
 */
#include "FileNameParts.h"

namespace folion {

namespace {

constexpr std::string_view kSeparators = "\\:/";

}  // namespace

std::string NamePart(std::string_view fileName) {
  const auto last = fileName.find_last_of(kSeparators);
  return std::string(last == std::string_view::npos ? fileName : fileName.substr(last + 1));
}

std::string FolderPart(std::string_view fileName) {
  const auto last = fileName.find_last_of(kSeparators);
  return std::string(last == std::string_view::npos ? std::string_view()
                                                    : fileName.substr(0, last + 1));
}

std::string DialogFolder(std::string_view folder) {
  const std::size_t n = folder.size();
  // The size test comes first so that n - 2 stays in range. At most one separator goes: "a//"
  // becomes "a/".
  if (n >= 2 && (folder[n - 1] == '\\' || folder[n - 1] == '/') && folder[n - 2] != ':')
    folder.remove_suffix(1);
  return std::string(folder);
}

}  // namespace folion
