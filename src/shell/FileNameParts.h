#pragma once

#include <string>
#include <string_view>

namespace folion {

// File name parts as the file commands use them. Folders end at "\" or ":",
// and here also at "/".

// The name without its folder; the extension stays.
std::string NamePart(std::string_view fileName);
// The folder, up to and including the last separator; empty without one.
std::string FolderPart(std::string_view fileName);
// A folder as the file dialogs hold it: without a final separator, unless
// that separator is all there is or follows a drive colon ("C:\", "/").
std::string DialogFolder(std::string_view folder);

}  // namespace folion
