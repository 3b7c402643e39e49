#pragma once

#include <string>

// A copy of the program that carries its data with it (on a USB stick, say):
// when the file folion-portable.ini stands beside the program file, the
// settings live in that file, and the recovery journals and kept versions in
// the folder folion-data beside it; the registry, the user's profile and the
// desktop's lists are left alone. Paths are UTF-8.
namespace folion {

inline constexpr char kPortableSettingsName[] = "folion-portable.ini";
inline constexpr char kPortableDataName[] = "folion-data";

struct TPortableMode {
  bool Active = false;
  std::string SettingsFile;  // <folder>/folion-portable.ini
  std::string DataFolder;    // <folder>/folion-data
};

// What a program in that folder runs as; looked up at every call.
TPortableMode PortableModeIn(const std::string& programFolder);
// The running program's.
TPortableMode PortableMode();

}  // namespace folion
