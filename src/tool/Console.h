#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace folion {

// The tool's text is UTF-8 throughout; these carry it to and from the system.
// Each platform has its own file.

// Writes UTF-8 text to a stream. A Windows console gets it as UTF-16
// (WriteConsoleW), so that Czech shows right whatever its code page; a pipe
// or a file, and every stream elsewhere, the bytes as they are. Text may be
// cut anywhere, inside a character too. False when the write failed.
bool WriteText(std::FILE* stream, std::string_view utf8);

// The words of the command line, the program's name first, in UTF-8. Windows
// hands them over as UTF-16; elsewhere they are argv as it is.
std::vector<std::string> CommandLineWords(int argc, char** argv);

// fopen for a file named in UTF-8.
std::FILE* OpenFile(const std::string& utf8Name, const char* mode);

}  // namespace folion
