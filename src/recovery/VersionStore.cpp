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
#include "VersionRecords.h"

namespace folion {

namespace fs = std::filesystem;
using platform::FsPath;
using platform::Utf8Of;
using versions::ApplyRecords;
using versions::Hex64;
using versions::kRecordsFile;
using versions::ReadRecords;
using versions::RecordLine;
using versions::TRecords;

namespace {

constexpr const char* kPathFile = "path";
constexpr const char* kLogFile = "log";

// A version's own name; what it is on the disk is looked at apart. Records
// and temporaries start with a dot and never match.
bool IsVersionName(const std::string& name) {
  return name != kPathFile && name.size() >= 19 && name[8] == '-' && name[15] == '-';
}

// Nothing the program writes there is near this long.
constexpr std::uint64_t kMaxSmallFile = std::uint64_t{64} * 1024;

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
  // "20240131-094500-123.2.txt" gives 2, while "20240131-094500-123.txt" gives 0 because no digit
  // follows the dot.
  if (name.size() < 21 || name[19] != '.') return 0;
  int n = 0;
  for (std::size_t i = 20; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    n = n * 10 + (name[i] - '0');
  return n;
}

TKeptVersion VersionOf(const std::string& name, const std::string& path,
                       const platform::TEntry& entry) {
  TKeptVersion version;
  version.Name = name;
  version.Path = path;
  version.TimeNs = entry.modifiedNs;
  version.Size = entry.size;
  version.KeptNs = StampedTime(name).value_or(entry.modifiedNs);
  return version;
}

void SortNewestFirst(std::vector<TKeptVersion>& versions) {
  std::sort(versions.begin(), versions.end(), [](const TKeptVersion& a, const TKeptVersion& b) {
    if (a.KeptNs != b.KeptNs) return a.KeptNs > b.KeptNs;
    return DuplicateNumber(a.Name) > DuplicateNumber(b.Name);
  });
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

// The document path a version folder belongs to; empty when the file is
// missing, torn (written whole, it ends with a line break) or no file of
// ours.
std::string ReadPathFile(const fs::path& file) {
  std::string text;
  try {
    text = platform::ReadPrivateFile(Utf8Of(file), kMaxSmallFile);
  } catch (const std::exception&) {
    return {};
  }
  if (text.size() < 2 || text.back() != '\n') return {};
  text.pop_back();
  return text;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(Utf8Of(it->path().filename()));
  return names;
}

bool IsMissing(const std::string& path) {
  return platform::LookAt(path).kind == platform::TEntryKind::Missing;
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
  // Different spellings of a path, such as "a/../b.txt" and "b.txt", must lead to one version
  // folder. This works on the text alone and does not resolve symbolic links.
  return error ? path : Utf8Of(absolute.lexically_normal());
}

TVersionStore::TVersionStore(std::string root, TVersionBudget budget)
    : root_(std::move(root)), budget_(budget) {}

std::string TVersionStore::FolderFor(const std::string& documentPath) const {
  return Utf8Of(FsPath(root_) / Hex64(TContentHash::Of(FullPathOf(documentPath))));
}

void TVersionStore::Note(const std::string& message) const noexcept {
  try {
    MakePrivateFolders();
    platform::AppendPrivateFile(Utf8Of(FsPath(root_) / kLogFile),
                                VersionStamp(NowNs()) + " " + message + "\n");
  } catch (...) {
    // The log is a courtesy; nothing depends on it.
  }
}

void TVersionStore::MakePrivateFolders() const {
  // The state folder above is private too: it holds the journals' folder.
  const fs::path root = FsPath(root_);
  if (root.has_parent_path()) platform::MakePrivateFolder(Utf8Of(root.parent_path()), true);
  platform::MakePrivateFolder(root_);
}

TKeepResult TVersionStore::Keep(const std::string& documentPath, std::int64_t nowNs,
                                const TFileIdentity* known) {
  const std::string fullPath = FullPathOf(documentPath);
  try {
    const platform::TFileStat current = platform::StatFile(fullPath);
    if (!current.exists) return TKeepResult::Nothing;
    // Looked at once, not followed: what the name is decides about a link
    // below, and a regular file needs no second look.
    const platform::TEntry named = platform::LookAt(fullPath);
    const platform::TEntryKind kind =
        named.kind == platform::TEntryKind::Link ? platform::KindOf(fullPath) : named.kind;
    if (kind != platform::TEntryKind::Regular) return TKeepResult::Nothing;
    MakePrivateFolders();
    const fs::path folder = FsPath(FolderFor(fullPath));
    platform::MakePrivateFolder(Utf8Of(folder));
    const std::string pathFile = Utf8Of(folder / kPathFile);
    const platform::TEntry pathEntry = platform::LookAt(pathFile);
    if (pathEntry.kind != platform::TEntryKind::Missing &&
        pathEntry.kind != platform::TEntryKind::Regular)
      throw platform::EForeignEntry(pathFile);
    const std::string owner = ReadPathFile(pathFile);
    if (owner.empty()) {
      // Missing, or left torn by a full disk: written again, whole.
      if (pathEntry.kind != platform::TEntryKind::Missing)
        Note("repaired: " + pathFile + " for " + fullPath);
      platform::ReplacePrivateFile(pathFile, fullPath + "\n");
    } else if (owner != fullPath) {
      Note("not kept: " + fullPath + ": its version folder belongs to " + owner);
      return TKeepResult::Skipped;
    }
    // A save that failed after keeping leaves the same file in place; it is
    // kept once.
    // The folder is read once for both this and the leftovers.
    // The versions found here serve the retention afterwards, so the folder
    // is not listed again once the new one is in place.
    const std::vector<std::string> names = NamesIn(folder);
    std::vector<TKeptVersion> versions;
    for (const std::string& name : names) {
      if (!IsVersionName(name)) continue;
      const std::string path = Utf8Of(folder / FsPath(name));
      // A link or anything else put there is no version of ours.
      const platform::TEntry entry = platform::LookAt(path);
      if (entry.kind != platform::TEntryKind::Regular) continue;
      const platform::TFileStat kept = platform::StatFile(path);
      if (kept.exists && kept.device == current.device && kept.file == current.file)
        return TKeepResult::Nothing;
      versions.push_back(VersionOf(name, path, entry));
    }
    RemoveLeftovers(Utf8Of(folder), names);
    // Named by now, not by the file's own time: a file last written years
    // ago is as new a version as any other the moment a save replaces it.
    const std::string extension(ExtractFileExt(fullPath));
    const std::string stamp = VersionStamp(nowNs);
    std::string name = stamp + extension;
    for (int n = 1; !IsMissing(Utf8Of(folder / FsPath(name))); ++n)
      name = stamp + "." + std::to_string(n) + extension;
    const std::string target = Utf8Of(folder / FsPath(name));
    // A version holds its bytes on the disk, linked or copied: the file it
    // was would otherwise be freed by the save.
    bool madeRoom = false;
    if (!MakeRoom(current.size, madeRoom)) {
      Note("not kept: " + fullPath + ": too little free space for " + std::to_string(current.size) +
           " bytes");
      return TKeepResult::Skipped;
    }
    const std::uint64_t hash =
        known != nullptr && known->stat == current ? known->hash : HashOfFile(fullPath);
    const TKeepResult result =
        PutVersion(fullPath, {current, named}, hash, target, RecordLine(name, current.size, hash));
    // A record whose version never came names nothing; the next compaction
    // drops it.
    if (result == TKeepResult::Skipped) return result;
    platform::TEntry added;
    added.kind = platform::TEntryKind::Regular;
    added.size = current.size;
    added.modifiedNs = current.modifiedNs;
    versions.push_back(VersionOf(name, target, added));
    std::size_t recordLines = 0;
    if (madeRoom) {
      // Making room may have removed some of those listed above.
      versions = ListFolder(folder, true, &recordLines);
    } else {
      ApplyRecords(ReadRecords(folder, &recordLines), versions);
      SortNewestFirst(versions);
    }
    PruneListed(fullPath, nowNs, target, versions, recordLines);
    return result;
  } catch (const std::exception& e) {
    Note("not kept: " + fullPath + ": " + e.what());
    return TKeepResult::Skipped;
  }
}

TKeepResult TVersionStore::PutVersion(const std::string& fullPath, const TLookedAt& file,
                                      std::uint64_t hash, const std::string& target,
                                      const std::string& record) const {
  const platform::TFileStat& current = file.current;
  // The record comes first: a version never stands without one.
  const std::string records = Utf8Of(FsPath(target).parent_path() / kRecordsFile);
  // A file with a second name can be written in place through it, and a
  // link would change with it: only a file with no other name is linked.
  std::string error;
  std::string real = fullPath;
  platform::TEntry entry = file.named;
  if (entry.kind == platform::TEntryKind::Link) {
    real = Utf8Of(fs::canonical(FsPath(fullPath)));
    entry = platform::LookAt(real);
  }
  if (entry.links <= 1) {
    // A link cannot be torn: its record is not waited for, and what a crash
    // leaves of it unsynced (an empty file) reads as no record.
    platform::AppendPrivateFile(records, record, false);
    switch (platform::HardLink(real, target, error)) {
      case platform::TLinkResult::Linked:
        return TKeepResult::Linked;
      case platform::TLinkResult::CrossDevice:
        break;
      case platform::TLinkResult::Failed:
        Note("not kept: " + fullPath + ": " + error);
        return TKeepResult::Skipped;
    }
  }
  // Copied aside, synced and checked before it takes its name: a full disk
  // or a file changed meanwhile leaves nothing behind.
  platform::AppendPrivateFile(records, record, true);
  const fs::path folder = FsPath(target).parent_path();
  const std::string temporary =
      Utf8Of(folder / FsPath("." + Utf8Of(FsPath(target).filename()) + ".tmp"));
  platform::RemovePrivateFile(temporary);
  if (platform::CopyPrivate(fullPath, temporary, true, current.size, error) ==
      platform::TCopyResult::Failed) {
    Note("not kept: " + fullPath + ": " + error);
    return TKeepResult::Skipped;
  }
  try {
    const platform::TEntry copied = platform::LookAt(temporary);
    if (copied.size != current.size || HashOfFile(temporary) != hash) {
      platform::RemovePrivateFile(temporary);
      Note("not kept: " + fullPath + ": it changed while it was copied");
      return TKeepResult::Skipped;
    }
    std::error_code ignored;
    fs::last_write_time(FsPath(temporary), fs::last_write_time(FsPath(fullPath), ignored), ignored);
    fs::rename(FsPath(temporary), FsPath(target));
  } catch (...) {
    platform::RemovePrivateFile(temporary);
    throw;
  }
  return TKeepResult::Copied;
}

// Temporaries of a keep that was cut off, and records of an earlier form
// (a hidden ".sum" file per version) whose version is gone.
void TVersionStore::RemoveLeftovers(const std::string& folder,
                                    const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    if (name.size() < 2 || name[0] != '.') continue;
    const std::string path = Utf8Of(FsPath(folder) / FsPath(name));
    if (platform::LookAt(path).kind != platform::TEntryKind::Regular) continue;
    const bool temporary = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    const bool record = name.size() > 5 && name.compare(name.size() - 4, 4, ".sum") == 0;
    if (temporary ||
        (record && IsMissing(Utf8Of(FsPath(folder) / FsPath(name.substr(1, name.size() - 5))))))
      platform::RemovePrivateFile(path);
  }
}

std::vector<TKeptVersion> TVersionStore::List(const std::string& documentPath) const {
  return ListFolder(FsPath(FolderFor(documentPath)), true, nullptr);
}

std::vector<TKeptVersion> TVersionStore::ListFolder(const fs::path& folder, bool withRecords,
                                                    std::size_t* recordLines) const {
  std::vector<TKeptVersion> versions;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = Utf8Of(it->path().filename());
    if (!IsVersionName(name)) continue;
    const std::string path = Utf8Of(it->path());
    try {
      // A link or anything else put there is no version of ours.
      const platform::TEntry entry = platform::LookAt(path);
      if (entry.kind != platform::TEntryKind::Regular) continue;
      versions.push_back(VersionOf(name, path, entry));
    } catch (const EInOutError&) {
      continue;
    }
  }
  if (withRecords) ApplyRecords(ReadRecords(folder, recordLines), versions);
  SortNewestFirst(versions);
  return versions;
}

// Rewrites the records without the lines of versions that are gone, once
// they are the greater part.
void TVersionStore::CompactRecords(const std::string& documentPath) const {
  const fs::path folder = FsPath(FolderFor(documentPath));
  std::size_t lines = 0;
  const TRecords records = ReadRecords(folder, &lines);
  if (lines <= 16) return;
  const std::vector<TKeptVersion> versions = List(documentPath);
  if (lines <= 2 * versions.size() + 16) return;
  std::string text;
  for (const TKeptVersion& version : versions)
    if (const auto record = records.find(version.Name); record != records.end())
      text += RecordLine(version.Name, record->second.first, record->second.second);
  try {
    platform::ReplacePrivateFile(Utf8Of(folder / kRecordsFile), text);
  } catch (const std::exception& e) {
    Note(std::string("records not compacted: ") + e.what());
  }
}

std::vector<TKeptVersion> TVersionStore::AllVersions(const std::string& except) const {
  std::vector<TKeptVersion> all;
  std::error_code error;
  for (fs::directory_iterator it(FsPath(root_), error), end; !error && it != end;
       it.increment(error)) {
    const std::string folder = Utf8Of(it->path());
    if (folder == except) continue;
    if (platform::LookAt(folder).kind != platform::TEntryKind::Folder) continue;
    const std::string owner = ReadPathFile(it->path() / kPathFile);
    if (owner.empty() || FolderFor(owner) != folder) continue;
    // Sizes and times are all the budget wants: the records are not read.
    for (TKeptVersion& version : ListFolder(it->path(), false, nullptr))
      all.push_back(std::move(version));
  }
  std::stable_sort(all.begin(), all.end(), [](const TKeptVersion& a, const TKeptVersion& b) {
    return a.KeptNs < b.KeptNs;
  });
  return all;
}

void TVersionStore::Verify(const TKeptVersion& version, std::string_view bytes) {
  if (version.Damaged || (version.Recorded && (bytes.size() != version.Size ||
                                               TContentHash::Of(bytes) != version.RecordedHash)))
    throw EVersionDamaged(version.Name);
}

void TVersionStore::VerifyFile(const TKeptVersion& version) {
  if (version.Damaged) throw EVersionDamaged(version.Name);
  if (!version.Recorded) return;
  if (platform::LookAt(version.Path).size != version.Size ||
      HashOfFile(version.Path) != version.RecordedHash)
    throw EVersionDamaged(version.Name);
}

// The document's path and a version's name, as every call of the store takes
// them; swapped, no version is found and the error says so.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
TKeptVersion TVersionStore::Find(const std::string& documentPath, const std::string& name) const {
  const std::vector<TKeptVersion> versions = List(documentPath);
  for (const TKeptVersion& version : versions)
    if (version.Name == name) return version;
  // A short number is a position in List's order, "1" being the newest. Fewer than six digits
  // keeps it at 99999 or below, so stoul cannot overflow.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 6) {
    const std::size_t number = std::stoul(name);
    if (number >= 1 && number <= versions.size()) return versions[number - 1];
  }
  // Reached for an empty or unknown name, for "0" and for a number beyond the list.
  throw EInOutError(2);
}

}  // namespace folion
