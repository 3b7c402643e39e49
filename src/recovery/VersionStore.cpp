#include "VersionStore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "BinaryFile.h"
#include "Checksum.h"
#include "Document.h"
#include "RecoveryPlatform.h"

namespace folion {

namespace fs = std::filesystem;
using platform::FsPath;
using platform::Utf8Of;

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kDay = 24 * 3600 * kSecond;
constexpr std::int64_t kMonth = 30 * kDay;
constexpr std::size_t kMaxRecent = 50;
constexpr std::int64_t kDailyUntil = kDay + 30 * kDay;
constexpr std::int64_t kMonthlyUntil = kDailyUntil + 12 * kMonth;
constexpr const char* kPathFile = "path";
constexpr const char* kLogFile = "log";

std::string Hex64(std::uint64_t value) {
  std::array<char, 17> text{};
  std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(value));
  return text.data();
}

bool IsVersionFile(const fs::directory_entry& entry) {
  const std::string name = Utf8Of(entry.path().filename());
  std::error_code ignored;
  return entry.is_regular_file(ignored) && name != kPathFile && name.size() >= 19 &&
         name[8] == '-' && name[15] == '-';
}

// The time a version's name was stamped with, or nullopt for a name that
// carries none.
std::optional<std::int64_t> StampedTime(const std::string& name) {
  using namespace std::chrono;
  if (name.size() < 19 || name[8] != '-' || name[15] != '-') return std::nullopt;
  int fields[7];
  const int widths[7] = {4, 2, 2, 2, 2, 2, 3};
  const std::size_t starts[7] = {0, 4, 6, 9, 11, 13, 16};
  for (int i = 0; i < 7; ++i) {
    fields[i] = 0;
    for (int k = 0; k < widths[i]; ++k) {
      const char c = name[starts[i] + static_cast<std::size_t>(k)];
      if (c < '0' || c > '9') return std::nullopt;
      fields[i] = fields[i] * 10 + (c - '0');
    }
  }
  const year_month_day date{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                            day{static_cast<unsigned>(fields[2])}};
  if (!date.ok() || fields[3] > 23 || fields[4] > 59 || fields[5] > 60) return std::nullopt;
  const sys_time<milliseconds> stamp = sys_days{date} + hours{fields[3]} + minutes{fields[4]} +
                                       seconds{fields[5]} + milliseconds{fields[6]};
  return duration_cast<nanoseconds>(stamp.time_since_epoch()).count();
}

// The n of a name "STAMP.n.ext" that another version of the same
// millisecond took first; 0 for none.
int DuplicateNumber(const std::string& name) {
  if (name.size() < 21 || name[19] != '.') return 0;
  int n = 0;
  for (std::size_t i = 20; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    n = n * 10 + (name[i] - '0');
  return n;
}

}  // namespace

std::string VersionStamp(std::int64_t timeNs) {
  using namespace std::chrono;
  const sys_time<milliseconds> time =
      floor<milliseconds>(sys_time<nanoseconds>(nanoseconds(timeNs)));
  const sys_days date = floor<days>(time);
  const year_month_day ymd{date};
  const hh_mm_ss clock{time - date};
  std::array<char, 96> text{};
  std::snprintf(
      text.data(), text.size(), "%04d%02u%02u-%02d%02d%02d-%03d", static_cast<int>(ymd.year()),
      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text.data();
}

namespace {

std::string ReadPathFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::int64_t NowNs() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string FullPathOf(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(FsPath(path), error);
  return error ? path : Utf8Of(absolute.lexically_normal());
}

std::vector<bool> RetainedVersions(const std::vector<std::int64_t>& timesNs, std::int64_t nowNs) {
  std::vector<std::size_t> order(timesNs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Newest first; a time in the future (a clock set back) counts as now.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return timesNs[a] > timesNs[b]; });
  std::vector<bool> kept(timesNs.size(), false);
  std::size_t recent = 0;
  std::int64_t lastBucket = -1;
  for (const std::size_t i : order) {
    const std::int64_t age = std::max<std::int64_t>(0, nowNs - timesNs[i]);
    if (age < kDay) {
      kept[i] = recent++ < kMaxRecent;
      continue;
    }
    std::int64_t bucket;
    if (age < kDailyUntil)
      bucket = age / kDay;  // 1..30
    else if (age < kMonthlyUntil)
      bucket = 100 + (age - kDailyUntil) / kMonth;  // 100..111
    else
      continue;
    // The first seen of a bucket is its newest.
    if (bucket != lastBucket) kept[i] = true;
    lastBucket = bucket;
  }
  return kept;
}

TVersionStore::TVersionStore(std::string root) : root_(std::move(root)) {}

std::string TVersionStore::FolderFor(const std::string& documentPath) const {
  return Utf8Of(FsPath(root_) / Hex64(TContentHash::Of(FullPathOf(documentPath))));
}

void TVersionStore::Note(const std::string& message) const noexcept {
  try {
    std::error_code ignored;
    fs::create_directories(FsPath(root_), ignored);
    std::ofstream log(FsPath(root_) / kLogFile, std::ios::binary | std::ios::app);
    log << VersionStamp(NowNs()) << ' ' << message << '\n';
  } catch (...) {
    // The log is a courtesy; nothing depends on it.
  }
}

TKeepResult TVersionStore::Keep(const std::string& documentPath, std::int64_t nowNs) {
  const std::string fullPath = FullPathOf(documentPath);
  try {
    const platform::TFileStat current = platform::StatFile(fullPath);
    if (!current.exists) return TKeepResult::Nothing;
    const fs::path folder = FsPath(FolderFor(fullPath));
    fs::create_directories(folder);
    const fs::path pathFile = folder / kPathFile;
    if (!fs::exists(pathFile)) {
      std::ofstream out(pathFile, std::ios::binary);
      out << fullPath << '\n';
      if (!out.flush()) throw EInOutError(101);
    } else if (ReadPathFile(pathFile) != fullPath) {
      Note("not kept: " + fullPath + ": its version folder belongs to " + ReadPathFile(pathFile));
      return TKeepResult::Skipped;
    }
    // A save that failed after keeping leaves the same file in place; it is
    // kept once.
    for (const TKeptVersion& version : List(fullPath)) {
      const platform::TFileStat kept = platform::StatFile(version.Path);
      if (kept.exists && kept.device == current.device && kept.file == current.file)
        return TKeepResult::Nothing;
    }
    // Named by now, not by the file's own time: a file last written years
    // ago is as new a version as any other the moment a save replaces it.
    const std::string extension(ExtractFileExt(fullPath));
    const std::string stamp = VersionStamp(nowNs);
    std::string name = stamp + extension;
    for (int n = 1; fs::exists(folder / FsPath(name)); ++n)
      name = stamp + "." + std::to_string(n) + extension;
    const std::string target = Utf8Of(folder / FsPath(name));
    std::string error;
    TKeepResult result = TKeepResult::Linked;
    switch (platform::HardLink(fullPath, target, error)) {
      case platform::TLinkResult::Linked:
        break;
      case platform::TLinkResult::CrossDevice: {
        fs::copy_file(FsPath(fullPath), FsPath(target));
        std::error_code ignored;
        fs::last_write_time(FsPath(target), fs::last_write_time(FsPath(fullPath)), ignored);
        result = TKeepResult::Copied;
        break;
      }
      case platform::TLinkResult::Failed:
        Note("not kept: " + fullPath + ": " + error);
        return TKeepResult::Skipped;
    }
    Prune(fullPath, nowNs, target);
    return result;
  } catch (const std::exception& e) {
    Note("not kept: " + fullPath + ": " + e.what());
    return TKeepResult::Skipped;
  }
}

std::vector<TKeptVersion> TVersionStore::List(const std::string& documentPath) const {
  std::vector<TKeptVersion> versions;
  std::error_code error;
  const fs::path folder = FsPath(FolderFor(documentPath));
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!IsVersionFile(*it)) continue;
    TKeptVersion version;
    version.Name = Utf8Of(it->path().filename());
    version.Path = Utf8Of(it->path());
    try {
      const platform::TFileStat stat = platform::StatFile(version.Path);
      version.TimeNs = stat.modifiedNs;
      version.Size = stat.size;
    } catch (const EInOutError&) {
      continue;
    }
    version.KeptNs = StampedTime(version.Name).value_or(version.TimeNs);
    versions.push_back(std::move(version));
  }
  std::sort(versions.begin(), versions.end(), [](const TKeptVersion& a, const TKeptVersion& b) {
    if (a.KeptNs != b.KeptNs) return a.KeptNs > b.KeptNs;
    return DuplicateNumber(a.Name) > DuplicateNumber(b.Name);
  });
  return versions;
}

void TVersionStore::Prune(const std::string& documentPath, std::int64_t nowNs,
                          const std::string& keepPath) {
  const std::vector<TKeptVersion> versions = List(documentPath);
  std::vector<std::int64_t> times;
  for (const TKeptVersion& version : versions) times.push_back(version.KeptNs);
  const std::vector<bool> kept = RetainedVersions(times, nowNs);
  for (std::size_t i = 0; i < versions.size(); ++i) {
    // Versions stamped in the future (a clock set back) must not push out
    // the one this save has just kept.
    if (kept[i] || versions[i].Path == keepPath) continue;
    std::error_code error;
    fs::remove(FsPath(versions[i].Path), error);
    if (error) Note("not removed: " + versions[i].Path + ": " + error.message());
  }
}

TKeptVersion TVersionStore::Find(const std::string& documentPath, const std::string& name) const {
  const std::vector<TKeptVersion> versions = List(documentPath);
  for (const TKeptVersion& version : versions)
    if (version.Name == name) return version;
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 6) {
    const std::size_t number = std::stoul(name);
    if (number >= 1 && number <= versions.size()) return versions[number - 1];
  }
  throw EInOutError(2);
}

}  // namespace folion
