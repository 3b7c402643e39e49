#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FileIdentity.h"

namespace folion {

// One kept version of a document: the file a save replaced.
struct TKeptVersion {
  // File name in the document's version folder, e.g. "20261224-183005-120.fld".
  std::string Name;
  std::string Path;
  // When that version was written (its modification time), ns since 1970 UTC.
  std::int64_t TimeNs = 0;
  // When a save replaced it (from the name): what the retention counts by,
  // since the file's own time may be of any age.
  std::int64_t KeptNs = 0;
  std::uint64_t Size = 0;
  // Size and content hash recorded beside it when it was kept; versions kept
  // by earlier builds carry no record.
  bool Recorded = false;
  std::uint64_t RecordedHash = 0;
  // Not the bytes that were kept (its size differs from the record, or the
  // record is unreadable): listed so, never restored.
  bool Damaged = false;
};

// A kept version that is not the bytes that were kept.
class EVersionDamaged : public std::runtime_error {
 public:
  explicit EVersionDamaged(const std::string& name)
      : std::runtime_error("Verze \"" + name +
                           "\" je poškozená: neodpovídá délkou nebo obsahem tomu, co bylo "
                           "uchováno, a obnovit ji nelze.") {}
};

enum class TKeepResult : std::uint8_t {
  // Linked: no bytes copied.
  Linked,
  // Another file system: copied.
  Copied,
  // Nothing to keep (no file yet), or that very file is kept already.
  Nothing,
  // Could not be kept; noted in the log. The save goes on.
  Skipped,
};

// How much disk the kept versions may take. The defaults suit a laptop: a
// few saves of even a large notebook, and never the last gigabytes of the
// disk.
struct TVersionBudget {
  // All versions of one document together.
  std::uint64_t PerDocument = std::uint64_t{2} << 30;
  // All versions of all documents together.
  std::uint64_t Total = std::uint64_t{8} << 30;
  // What a keep leaves free on the file system of the versions at least; 0
  // checks nothing (the copy alone meets a full disk).
  std::uint64_t FreeMargin = std::uint64_t{1} << 30;
};

// Which of the versions written at timesNs the retention keeps at nowNs:
// every version of the last 24 hours (the newest 50 of them), then the newest
// of each day for 30 days, then the newest of each 30-day month for 12 months.
std::vector<bool> RetainedVersions(const std::vector<std::int64_t>& timesNs, std::int64_t nowNs);

// The versions kept of each document, in root/<hash of the document's full
// path>/, with the path itself in the file "path" beside them.
class TVersionStore final {
 public:
  explicit TVersionStore(std::string root, TVersionBudget budget = {});

  const TVersionBudget& Budget() const noexcept { return budget_; }
  void SetBudget(const TVersionBudget& budget) noexcept { budget_ = budget; }

  const std::string& Root() const noexcept { return root_; }
  std::string FolderFor(const std::string& documentPath) const;

  // Keeps the file now at documentPath before a save replaces it, then
  // applies the retention. Never throws: a version that cannot be kept is
  // noted in the log ("log" in the root) and the save goes on. known, when
  // its stat is the file's now, gives the content hash without reading the
  // file again. A version is whole or absent: a copy is written aside,
  // synced and checked before it takes its name; a link is made only to a
  // file with no other name (one that could be written in place).
  TKeepResult Keep(const std::string& documentPath, std::int64_t nowNs,
                   const TFileIdentity* known = nullptr);

  // The most recently kept first.
  std::vector<TKeptVersion> List(const std::string& documentPath) const;

  // Removes what RetainedVersions no longer keeps, then the oldest until the
  // budget holds (this document's first, then all), never the version at
  // keepPath (the one a save has just kept).
  void Prune(const std::string& documentPath, std::int64_t nowNs, const std::string& keepPath = {});

  // The version named name (or numbered, 1 the newest, as List orders them);
  // throws EInOutError 2 when there is none.
  TKeptVersion Find(const std::string& documentPath, const std::string& name) const;

  // Throws EVersionDamaged unless bytes (read from version) are what was
  // kept; a version without a record passes as it is.
  static void Verify(const TKeptVersion& version, std::string_view bytes);
  // The same for the file itself, read front to back.
  static void VerifyFile(const TKeptVersion& version);

  void Note(const std::string& message) const noexcept;

 private:
  void MakePrivateFolders() const;
  // The document as a keep found it: followed (current) and its own name
  // (named, a link not followed).
  struct TLookedAt {
    platform::TFileStat current;
    platform::TEntry named;
  };
  TKeepResult PutVersion(const std::string& fullPath, const TLookedAt& file, std::uint64_t hash,
                         const std::string& target, const std::string& record) const;
  void RemoveLeftovers(const std::string& folder, const std::vector<std::string>& names) const;
  // Room for size more bytes of versions beside the free-space margin, made
  // by removing the oldest versions of all documents when that is enough;
  // false (nothing removed) when it is not. removed tells whether any went.
  bool MakeRoom(std::uint64_t size, bool& removed);
  // Every version of every document but those in the folder except, oldest
  // first.
  std::vector<TKeptVersion> AllVersions(const std::string& except = {}) const;
  // The versions in folder, newest first; their records read when
  // withRecords (the lines counted into recordLines).
  std::vector<TKeptVersion> ListFolder(const std::filesystem::path& folder, bool withRecords,
                                       std::size_t* recordLines) const;
  // Prune over the versions of documentPath's folder as listed (newest
  // first, records applied; recordLines the records' lines). Prune's
  // arguments first, the listing after: the count and the time never meet.
  void PruneListed(const std::string& documentPath, std::int64_t nowNs, const std::string& keepPath,
                   const std::vector<TKeptVersion>& versions, std::size_t recordLines);
  void RemoveVersion(const TKeptVersion& version);
  void CompactRecords(const std::string& documentPath) const;

  std::string root_;
  TVersionBudget budget_;
};

// "YYYYMMDD-HHMMSS-mmm" of a time in UTC: how a version is named by the time
// it was kept, so the names sort by it.
std::string VersionStamp(std::int64_t timeNs);

// The document's full path as the versions and journals name it.
std::string FullPathOf(const std::string& path);

std::int64_t NowNs() noexcept;

}  // namespace folion
