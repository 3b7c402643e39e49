// Which kept versions stay: the retention by age and the budgets of space.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RecoveryPlatform.h"
#include "VersionStore.h"

namespace folion {

namespace fs = std::filesystem;
using platform::FsPath;
using platform::Utf8Of;

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kDay = std::int64_t{24} * 3600 * kSecond;
constexpr std::int64_t kMonth = 30 * kDay;
constexpr std::size_t kMaxRecent = 50;
constexpr std::int64_t kDailyUntil = kDay + 30 * kDay;
constexpr std::int64_t kMonthlyUntil = kDailyUntil + 12 * kMonth;

}  // namespace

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

void TVersionStore::Prune(const std::string& documentPath, std::int64_t nowNs,
                          const std::string& keepPath) {
  std::size_t recordLines = 0;
  const std::vector<TKeptVersion> versions =
      ListFolder(FsPath(FolderFor(documentPath)), true, &recordLines);
  PruneListed(documentPath, nowNs, keepPath, versions, recordLines);
}

void TVersionStore::PruneListed(const std::string& documentPath, std::int64_t nowNs,
                                const std::string& keepPath,
                                const std::vector<TKeptVersion>& versions,
                                std::size_t recordLines) {
  const fs::path folder = FsPath(FolderFor(documentPath));
  // A damaged version takes no place of a whole one: it goes.
  std::vector<std::int64_t> times;
  std::vector<std::size_t> whole;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (versions[i].Damaged) continue;
    whole.push_back(i);
    times.push_back(versions[i].KeptNs);
  }
  const std::vector<bool> retained = RetainedVersions(times, nowNs);
  std::vector<bool> kept(versions.size(), false);
  for (std::size_t k = 0; k < whole.size(); ++k) kept[whole[k]] = retained[k];
  std::uint64_t documentBytes = 0;
  std::vector<TKeptVersion> left;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    // Versions stamped in the future (a clock set back) must not push out
    // the one this save has just kept.
    if (kept[i] || versions[i].Path == keepPath) {
      documentBytes += versions[i].Size;
      left.push_back(versions[i]);
      continue;
    }
    RemoveVersion(versions[i]);
  }
  // Over the budget: the oldest go first (the list is newest first).
  std::vector<bool> removed(left.size(), false);
  for (std::size_t k = left.size(); k-- > 0 && documentBytes > budget_.PerDocument;) {
    if (left[k].Path == keepPath) continue;
    documentBytes -= left[k].Size;
    RemoveVersion(left[k]);
    removed[k] = true;
  }
  // This document's folder was just listed: the whole-store pass takes what
  // is left of it from here rather than reading the folder again.
  std::vector<TKeptVersion> own;
  for (std::size_t k = 0; k < left.size(); ++k)
    if (!removed[k]) own.push_back(left[k]);
  std::vector<TKeptVersion> all = AllVersions(Utf8Of(folder));
  all.insert(all.end(), own.begin(), own.end());
  std::stable_sort(all.begin(), all.end(), [](const TKeptVersion& a, const TKeptVersion& b) {
    return a.KeptNs < b.KeptNs;
  });
  std::uint64_t totalBytes = 0;
  for (const TKeptVersion& version : all) totalBytes += version.Size;
  bool removedAny = own.size() != versions.size();
  for (const TKeptVersion& version : all) {
    if (totalBytes <= budget_.Total) break;
    if (version.Path == keepPath) continue;
    totalBytes -= version.Size;
    RemoveVersion(version);
    removedAny = true;
  }
  // The lines counted when the folder was listed; the folder is listed again
  // only when the records are compacted.
  if (recordLines <= 16) return;
  if (!removedAny && recordLines <= 2 * versions.size() + 16) return;
  CompactRecords(documentPath);
}

void TVersionStore::RemoveVersion(const TKeptVersion& version) {
  if (!platform::RemovePrivateFile(version.Path)) Note("not removed: " + version.Path);
}

bool TVersionStore::MakeRoom(std::uint64_t size, bool& removed) {
  removed = false;
  if (budget_.FreeMargin == 0) return true;
  const std::optional<std::uint64_t> free = platform::FreeSpace(root_);
  if (!free) return true;
  const std::uint64_t needed = size + budget_.FreeMargin;
  if (*free >= needed) return true;
  const std::vector<TKeptVersion> all = AllVersions();
  std::uint64_t removable = 0;
  std::size_t count = 0;
  while (count < all.size() && *free + removable < needed) removable += all[count++].Size;
  if (*free + removable < needed) return false;
  for (std::size_t i = 0; i < count; ++i) RemoveVersion(all[i]);
  removed = count > 0;
  return true;
}

}  // namespace folion
