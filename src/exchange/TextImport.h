#pragma once

#include <string>
#include <string_view>

#include "OutlineImport.h"

namespace folion {

// Plain text and Markdown as the export writes them: a round trip gives the
// same names and texts. Other files of these kinds are read as well as their
// headings allow; text before the first heading goes to a group without a
// name. bytes is UTF-8 (a byte order mark is skipped).
TImportResult ReadTextImport(std::string_view bytes, const std::string& source);
TImportResult ReadMarkdownImport(std::string_view bytes, const std::string& source);

// Checks that bytes are UTF-8 text (no NUL, well-formed), else EImportError
// with the line and column of the first fault.
void CheckUtf8Text(std::string_view bytes, const std::string& source);

}  // namespace folion
