#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>
// After windows.h, which it needs.
#include <shellapi.h>

#include "Console.h"
#include "TextBoundary.h"

namespace folion {

namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();  // the terminator
  return utf8;
}

// The start of a character cut off by the last write, per console stream.
std::string& Pending(std::FILE* stream) {
  static std::string out, err;
  return stream == stderr ? err : out;
}

}  // namespace

bool WriteText(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();

  std::fflush(stream);
  std::string& pending = Pending(stream);
  pending.append(utf8);
  const std::size_t tail = IncompleteUtf8Tail(pending);
  const std::wstring wide = Wide(std::string_view(pending).substr(0, pending.size() - tail));
  pending.erase(0, pending.size() - tail);
  // A console takes a limited amount per call.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0, n = 0; at < wide.size(); at += n) {
    n = std::min(kPiece, wide.size() - at);
    // Never between the two halves of a surrogate pair.
    if (n > 1 && at + n < wide.size() && wide[at + n - 1] >= 0xD800 && wide[at + n - 1] <= 0xDBFF)
      --n;
    DWORD written = 0;
    if (!::WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(n), &written, nullptr))
      return false;
  }
  return true;
}

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(Utf8(words[i]));
  ::LocalFree(words);
  return result;
}

std::FILE* OpenFile(const std::string& utf8Name, const char* mode) {
  return ::_wfopen(Wide(utf8Name).c_str(), Wide(mode).c_str());
}

}  // namespace folion
