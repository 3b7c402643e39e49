// The records beside the kept versions: a line per version with its size
// and content hash.
#include "VersionRecords.h"

#include <array>
#include <cstdio>
#include <optional>

#include "RecoveryPlatform.h"

namespace folion::versions {

namespace fs = std::filesystem;
using platform::Utf8Of;

std::string Hex64(std::uint64_t value) {
  std::array<char, 17> text{};
  std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(value));
  return text.data();
}

namespace {

constexpr std::uint64_t kMaxRecords = std::uint64_t{16} << 20;

// Size and hash of "<size> <hash>"; nullopt for one that is torn or garbled.
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseRecord(const std::string& text) {
  const auto space = text.find(' ');
  if (space == std::string::npos || space == 0 || space > 20 || text.size() != space + 17)
    return std::nullopt;
  std::uint64_t size = 0;
  for (std::size_t i = 0; i < space; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    size = size * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  std::uint64_t hash = 0;
  for (std::size_t i = space + 1; i < space + 17; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    hash = (hash << 4) | static_cast<std::uint64_t>(digit);
  }
  return std::make_pair(size, hash);
}

}  // namespace

// A line each in the folder's "records": appended to (no new file per
// version), the last line of a name counting.
std::string RecordLine(const std::string& name, std::uint64_t size, std::uint64_t hash) {
  return name + " " + std::to_string(size) + " " + Hex64(hash) + "\n";
}

TRecords ReadRecords(const fs::path& folder, std::size_t* lines) {
  TRecords records;
  std::string text;
  try {
    text = platform::ReadPrivateFile(Utf8Of(folder / kRecordsFile), kMaxRecords);
  } catch (const std::exception&) {
    return records;
  }
  std::size_t count = 0;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    ++count;
    const std::string line = text.substr(at, end - at);
    // From the right: the name may hold spaces.
    const auto hashAt = line.rfind(' ');
    if (hashAt == std::string::npos || hashAt == 0) continue;
    const auto sizeAt = line.rfind(' ', hashAt - 1);
    if (sizeAt == std::string::npos || sizeAt == 0) continue;
    if (const auto parsed = ParseRecord(line.substr(sizeAt + 1)))
      records[line.substr(0, sizeAt)] = *parsed;
  }
  if (lines != nullptr) *lines = count;
  return records;
}

void ApplyRecords(const TRecords& records, std::vector<TKeptVersion>& versions) {
  for (TKeptVersion& version : versions) {
    if (const auto record = records.find(version.Name); record != records.end()) {
      version.Recorded = true;
      version.Damaged = record->second.first != version.Size;
      version.RecordedHash = record->second.second;
    }
  }
}

}  // namespace folion::versions
