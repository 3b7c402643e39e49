#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FileIdentity.h"
#include "RecoveryPlatform.h"

namespace folion {

// A file that is not a journal this program can read (bad magic, version or
// header checksum).
class EJournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A journal written by a newer version of the program: left for it.
class EJournalNewer : public EJournalError {
 public:
  using EJournalError::EJournalError;
};

// The file the records were made on is gone or holds other bytes, and the
// journal has no snapshot of the whole document to start from instead.
class EJournalBaseError : public EJournalError {
 public:
  explicit EJournalBaseError(bool missing)
      : EJournalError(missing ? "journal base missing" : "journal base changed"),
        missing_(missing) {}
  bool Missing() const noexcept { return missing_; }

 private:
  bool missing_;
};

// What a journal is of: see docs/recovery-format.md.
struct TJournalHeader {
  std::int64_t CreatedNs = 0;
  std::uint32_t ProcessId = 0;
  bool Named = false;
  // The document's full path; for an unnamed document its name.
  std::string DocumentPath;
  // The file the records apply to: a plain name in the journal's folder
  // (any other is damage); empty: the new document.
  std::string BaseName;
  // The document file when the journal began (named documents).
  TFileIdentity Identity;

  bool operator==(const TJournalHeader&) const = default;
};

struct TJournalRecord {
  std::uint64_t Sequence = 0;
  std::int64_t TimeNs = 0;
  std::string Payload;
};

struct TJournalContent {
  TJournalHeader Header;
  std::vector<TJournalRecord> Records;
  // Bytes of the header and the whole records; what follows is dropped.
  std::uint64_t ValidSize = 0;
  std::uint64_t DroppedBytes = 0;
};

// The version written. Version 1 wrote the same kind codes (then the
// editor's order of kinds) and reads as version 2.
constexpr std::uint32_t kJournalVersion = 2;
constexpr std::uint32_t kOldestJournalVersion = 1;

std::string EncodeJournalHeader(const TJournalHeader& header);
std::string EncodeJournalRecord(const TJournalRecord& record);
// Parses a whole journal. A torn or damaged record ends it: that record and
// everything after it are dropped. Throws EJournalNewer for a version this
// program does not know yet, EJournalError for a bad header.
TJournalContent DecodeJournal(const std::string& bytes);
// Throws EInOutError when the file cannot be read, platform::EForeignEntry
// when it is a link or no regular file.
TJournalContent ReadJournal(const std::string& path);
// Whether a journal's base name is a plain file name of the journal's
// folder: no folder part, no "." or "..", no drive.
bool IsPlainBaseName(const std::string& name);

// Appends records to a journal from the user-interface thread without
// waiting for the disk: a thread of its own writes and syncs them, as soon as
// they come and at least once per interval. On the first failure (a full disk,
// an I/O error) it stops, reports once through onFault and takes no more.
class TJournalWriter final {
 public:
  using TFaultHandler = std::function<void(const std::string& message)>;

  // prefix (a new journal's header) is written before the first record,
  // after prepare (a copy of the journal's base) has run on the thread;
  // prepare returning false means the base is not the one the records are
  // made on (BaseLost).
  TJournalWriter(std::unique_ptr<platform::TLockedFile> file, std::uint64_t nextSequence,
                 TFaultHandler onFault, std::string prefix = {},
                 std::chrono::milliseconds interval = std::chrono::milliseconds(200),
                 std::function<bool()> prepare = {});
  // Writes what is still waiting, then stops.
  ~TJournalWriter();
  TJournalWriter(const TJournalWriter&) = delete;
  TJournalWriter& operator=(const TJournalWriter&) = delete;

  void Append(std::string payload);
  // Waits until everything appended so far is on the disk or has failed.
  // Returns false when the writer has failed.
  bool Flush();
  bool Failed() const;
  // The base could not be copied as the records need it: the journal needs a
  // snapshot of the whole document to be of use.
  bool BaseLost() const;
  std::uint64_t NextSequence() const;

 private:
  void Run();

  std::unique_ptr<platform::TLockedFile> file_;
  TFaultHandler onFault_;
  const std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::string prefix_;
  std::function<bool()> prepare_;
  bool baseLost_ = false;
  std::vector<TJournalRecord> pending_;
  std::uint64_t nextSequence_;
  std::uint64_t written_ = 0;  // sequence numbers below this are on disk
  bool failed_ = false;
  bool stopping_ = false;
  bool flushRequested_ = false;
  bool busy_ = false;
  std::thread thread_;
};

// A journal found in the recovery folder that no running program holds. The
// lock is this process's while the object lives.
struct TOrphanJournal {
  std::string Path;
  TJournalContent Content;
  std::unique_ptr<platform::TLockedFile> File;
  std::int64_t LastChangeNs = 0;
};

// The folder of the journals, "<state>/recovery", and its "discarded" folder.
class TRecoveryFolder final {
 public:
  explicit TRecoveryFolder(std::string folder);

  const std::string& Folder() const noexcept { return folder_; }

  // Begins a journal. baseFile, when not empty, is a document file the
  // records apply to, whose bytes hash to header.Identity.hash; the journal's
  // thread copies it into the folder beside the journal so that no later
  // change of it, in place or by a rename, loses the base. When it no longer
  // holds those bytes there is no base (BaseLost).
  std::unique_ptr<TJournalWriter> Start(TJournalHeader header, const std::string& baseFile,
                                        TJournalWriter::TFaultHandler onFault,
                                        std::string& journalPath);

  // Carries on an orphan journal: its damaged tail cut off, new records after.
  std::unique_ptr<TJournalWriter> Continue(TOrphanJournal& orphan,
                                           TJournalWriter::TFaultHandler onFault);

  // Journals of programs that are no longer running, oldest first; a journal
  // that cannot be read is moved to "discarded". One of a newer version is
  // left where it is (NewerJournals names it); a link or anything else that
  // is no journal file is noted in the log and left alone.
  std::vector<TOrphanJournal> Orphans();
  // Journals the last Orphans left for a newer version of the program.
  const std::vector<std::string>& NewerJournals() const noexcept { return newer_; }

  // The full path of a journal's base file, or empty.
  std::string BasePath(const TJournalHeader& header) const;

  // Removes a journal and its base (a save ended it).
  void Remove(const std::string& journalPath) noexcept;
  // Moves a journal and its base to "discarded"; what has been there for
  // more than 7 days is removed.
  void Discard(const std::string& journalPath) noexcept;
  void PurgeDiscarded(std::int64_t nowNs) noexcept;

  // A line in "log" in the folder.
  void Note(const std::string& message) const noexcept;

 private:
  // The state folder and this one, private.
  void MakePrivateFolders() const;

  std::string folder_;
  std::vector<std::string> newer_;
};

}  // namespace folion
