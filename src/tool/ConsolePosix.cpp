#include "Console.h"

namespace folion {

bool WriteText(std::FILE* stream, std::string_view utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::FILE* OpenFile(const std::string& utf8Name, const char* mode) {
  return std::fopen(utf8Name.c_str(), mode);
}

}  // namespace folion
