#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "VersionStore.h"

namespace folion::versions {

inline constexpr const char* kRecordsFile = "records";

// Size and content hash of each version by its name.
using TRecords = std::map<std::string, std::pair<std::uint64_t, std::uint64_t>>;

std::string Hex64(std::uint64_t value);

// The line "<name> <size> <hash>" of one version.
std::string RecordLine(const std::string& name, std::uint64_t size, std::uint64_t hash);

// The records of a folder; a line cut short (what a crash leaves of one not
// yet on the disk) or garbled names nothing. Counts the lines in lines.
TRecords ReadRecords(const std::filesystem::path& folder, std::size_t* lines = nullptr);

// Marks each version recorded (or damaged, its size not the record's).
void ApplyRecords(const TRecords& records, std::vector<TKeptVersion>& versions);

}  // namespace folion::versions
