#include "PortableMode.h"

#include <filesystem>
#include <system_error>

#include "RecoveryPlatform.h"

namespace folion {

TPortableMode PortableModeIn(const std::string& programFolder) {
  TPortableMode mode;
  if (programFolder.empty()) return mode;
  const std::filesystem::path folder = platform::FsPath(programFolder);
  const std::filesystem::path settings = folder / kPortableSettingsName;
  std::error_code error;
  // A folder of that name is no settings file.
  if (!std::filesystem::is_regular_file(settings, error)) return mode;
  mode.Active = true;
  mode.SettingsFile = platform::Utf8Of(settings.lexically_normal().make_preferred());
  mode.DataFolder =
      platform::Utf8Of((folder / kPortableDataName).lexically_normal().make_preferred());
  return mode;
}

TPortableMode PortableMode() { return PortableModeIn(platform::ProgramFolder()); }

}  // namespace folion
