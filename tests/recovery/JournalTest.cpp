#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "BinaryFile.h"
#include "Checksum.h"
#include "Journal.h"
#include "RecoveryTestSupport.h"
#include "VersionStore.h"

namespace folion {
namespace {

using test::TScratch;
namespace fs = std::filesystem;

// Field values are distinct and not zero, so a field that is dropped or swapped with another shows
// up in the round trip.
TJournalHeader SampleHeader() {
  TJournalHeader header;
  // The digits go down to single nanoseconds, so storing the time more coarsely would fail the
  // comparison.
  header.CreatedNs = 1'766'600'000'123'456'789;
  header.ProcessId = 4242;
  header.Named = true;
  header.DocumentPath = "/home/eva/Poznámky.fld";
  header.BaseName = "x.base.fld";
  header.Identity.stat = {
      true, 2049, 77, 1234, 1'766'500'000'000'000'001, 1'766'500'000'000'000'002};
  header.Identity.hash = 0x0123456789ABCDEFull;
  return header;
}

// When given, ends receives the end of the header and then the end of each record. Three records
// give four entries: ends[0] is where the first record starts and ends[3] is the full size.
// Entries are appended, so pass an empty vector.
std::string SampleJournal(int records, std::vector<std::size_t>* ends = nullptr) {
  std::string bytes = EncodeJournalHeader(SampleHeader());
  if (ends) ends->push_back(bytes.size());
  for (int i = 0; i < records; ++i) {
    bytes += EncodeJournalRecord(
        {static_cast<std::uint64_t>(i), 1000 + i, "record " + std::to_string(i)});
    if (ends) ends->push_back(bytes.size());
  }
  return bytes;
}

TEST(JournalFormat, RoundTrip) {
  const TJournalContent content = DecodeJournal(SampleJournal(3));
  EXPECT_EQ(content.Header, SampleHeader());
  ASSERT_EQ(content.Records.size(), 3u);
  EXPECT_EQ(content.Records[2].Payload, "record 2");
  EXPECT_EQ(content.Records[2].Sequence, 2u);
  EXPECT_EQ(content.Records[2].TimeNs, 1002);
  EXPECT_EQ(content.DroppedBytes, 0u);
  EXPECT_EQ(content.ValidSize, SampleJournal(3).size());
}

// The first cut falls exactly between two records and drops 0 bytes; later cuts leave a growing
// piece of the third record. ValidSize stays at ends[2] throughout, the offset where writing can
// go on.
TEST(JournalFormat, ATornTailIsDroppedWhole) {
  std::vector<std::size_t> ends;
  const std::string whole = SampleJournal(3, &ends);
  // Cut at every byte of the last record: never a record half applied.
  for (std::size_t cut = ends[2]; cut < ends[3]; ++cut) {
    const TJournalContent content = DecodeJournal(whole.substr(0, cut));
    ASSERT_EQ(content.Records.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(content.ValidSize, ends[2]);
    EXPECT_EQ(content.DroppedBytes, cut - ends[2]);
  }
}

// Reading stops at the first bad record even if whole ones follow, because later edits build on
// earlier ones. With the second record damaged, one is kept and ValidSize is ends[1], although the
// third and fourth are intact.
TEST(JournalFormat, ADamagedRecordEndsTheJournal) {
  std::vector<std::size_t> ends;
  const std::string whole = SampleJournal(4, &ends);
  // Offsets count forward from the start of a record or back from its end; kept is the number of
  // records before the damaged one.
  const struct {
    const char* name;
    std::size_t at;
    std::size_t kept;
  } cases[] = {
      {"damaged: the last record's payload", ends[4] - 6, 3},
      {"damaged: the last record's checksum", ends[4] - 1, 3},
      {"damaged: the second record's length", ends[1], 1},
      {"damaged: the second record's sequence", ends[1] + 5, 1},
      {"damaged: the first record's time", ends[0] + 13, 0},
  };
  for (const auto& c : cases) {
    std::string bytes = whole;
    // Flipping one bit guarantees that the byte differs, whatever it held.
    bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x40);
    const TJournalContent content = DecodeJournal(bytes);
    EXPECT_EQ(content.Records.size(), c.kept) << c.name;
    EXPECT_EQ(content.ValidSize, ends[c.kept]) << c.name;
  }
  // Whole records out of order are not this journal's.
  std::string swapped = EncodeJournalHeader(SampleHeader()) + EncodeJournalRecord({0, 1, "a"}) +
                        EncodeJournalRecord({2, 2, "c"});
  // Both records are intact, but sequence 2 does not follow 0, so reading ends after the first.
  EXPECT_EQ(DecodeJournal(swapped).Records.size(), 1u);
}

// The journal with another version number and a header checksum to match.
std::string WithVersion(std::string bytes, std::uint8_t version) {
  bytes[8] = static_cast<char>(version);
  std::size_t length = 0;
  for (int i = 3; i >= 0; --i)
    length = (length << 8) | static_cast<std::uint8_t>(bytes[12 + static_cast<std::size_t>(i)]);
  const std::uint32_t crc = Crc32(std::string_view(bytes).substr(8, 8 + length));
  for (int i = 0; i < 4; ++i)
    bytes[16 + length + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(JournalFormat, VersionsReadAndRefused) {
  const std::string whole = SampleJournal(2);
  for (const std::uint8_t version : {1, 2}) {
    const TJournalContent content = DecodeJournal(WithVersion(whole, version));
    EXPECT_EQ(content.Header, SampleHeader()) << "version " << int{version};
    EXPECT_EQ(content.Records.size(), 2u) << "version " << int{version};
  }
  for (const std::uint8_t version : {0, 3, 255})
    EXPECT_THROW(DecodeJournal(WithVersion(whole, version)), EJournalError)
        << "version " << int{version};
}

TEST(JournalFormat, ABadHeaderIsNoJournal) {
  const std::string whole = SampleJournal(1);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"another file", "QVFF0106" + whole.substr(8)},
      {"header cut short", whole.substr(0, 30)},
      {"header damaged", whole.substr(0, 30) + static_cast<char>(whole[30] ^ 1) + whole.substr(31)},
  };
  for (const auto& c : cases) EXPECT_THROW(DecodeJournal(c.bytes), EJournalError) << c.name;
}

TEST(JournalFormat, ABaseNameOutsideItsFolderIsDamage) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"x.base.fld", true}, {"../x.fld", false},  {"../../home/eva/x.fld", false},
      {"/dev/zero", false}, {"sub/x.fld", false}, {"..", false},
      {".", false},         {"C:x.fld", false},   {"a\\b.fld", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJournalHeader header = SampleHeader();
    header.BaseName = c.name;
    const std::string bytes = EncodeJournalHeader(header);
    if (c.plain)
      EXPECT_EQ(DecodeJournal(bytes).Header.BaseName, c.name);
    else
      EXPECT_THROW(DecodeJournal(bytes), EJournalError);
  }
  TJournalHeader header = SampleHeader();
  header.BaseName = std::string("x\0.fld", 6);
  EXPECT_THROW(DecodeJournal(EncodeJournalHeader(header)), EJournalError) << "a NUL in the name";
}

// A journal file whose writes or syncs fail from a given call on.
class TFailingFile final : public platform::TLockedFile {
 public:
  // failingWrite counts from 1, and from that call on every write fails. The string is held by
  // reference, so it must outlive the writer that owns this file.
  TFailingFile(std::string& written, int failingWrite, bool failSync, int code)
      : written_(written), failingWrite_(failingWrite), failSync_(failSync), code_(code) {}
  void Write(std::string_view data) override {
    // Throws before appending, so a failed write leaves no partial bytes in the string.
    if (++writes_ >= failingWrite_) throw EInOutError::FromErrno(code_);
    written_ += data;
  }
  void Sync() override {
    // The writes before it have already reached the string, so this fails just the step that makes
    // them durable.
    if (failSync_) throw EInOutError::FromErrno(code_);
  }
  void Truncate(std::uint64_t size) override { written_.resize(size); }
  std::uint64_t Size() override { return written_.size(); }

 private:
  std::string& written_;
  int writes_ = 0;
  int failingWrite_;
  bool failSync_;
  int code_;
};

// The message follows from the error code: a full disk has its own wording, while EIO is reported
// by its number, 5. The 1000 in the last row keeps writes from failing first, so the sync is what
// fails.
TEST(JournalWriter, AFaultStopsItAndIsReportedOnce) {
  const struct {
    const char* name;
    int failingWrite;
    bool failSync;
    int code;
    const char* message;
  } cases[] = {
      {"full disk at the first write", 1, false, ENOSPC, "Disk full"},
      {"full disk later", 2, false, ENOSPC, "Disk full"},
      {"I/O error in the sync", 1000, true, EIO, "I/O error 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    std::mutex mutex;
    std::vector<std::string> faults;
    {
      // The inner scope ends the writer before faults is compared, so a second report made while
      // it shuts down would be counted too.
      TJournalWriter writer(
          std::make_unique<TFailingFile>(written, c.failingWrite, c.failSync, c.code), 0,
          [&](const std::string& m) {
            std::lock_guard lock(mutex);
            faults.push_back(m);
          },
          EncodeJournalHeader(SampleHeader()));
      writer.Append("one");
      // The result is not checked, since the rows may differ in whether the fault has struck by
      // now. After the second change it must have.
      writer.Flush();
      writer.Append("two");
      EXPECT_FALSE(writer.Flush());
      EXPECT_TRUE(writer.Failed());
      // Further changes are taken without complaint and without waiting.
      for (int i = 0; i < 100; ++i) writer.Append("more");
      // After a fault Flush has to return false and not wait for changes that will never be
      // written.
      EXPECT_FALSE(writer.Flush());
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(faults, std::vector<std::string>{c.message});
  }
}

TEST(JournalWriter, WritesWithoutBeingAsked) {
  std::string written;
  std::mutex mutex;
  // A failing write numbered 1 << 30 is out of reach, so this file just collects the bytes.
  auto file = std::make_unique<TFailingFile>(written, 1 << 30, false, 0);
  TJournalWriter writer(std::move(file), 0, nullptr, EncodeJournalHeader(SampleHeader()),
                        std::chrono::milliseconds(50));
  for (int i = 0; i < 10; ++i) writer.Append("keystroke " + std::to_string(i));
  // No Flush: the thread writes on its own, well within a second.
  for (int wait = 0; wait < 500; ++wait) {
    if (writer.Flush(), DecodeJournal(written).Records.size() == 10) break;
  }
  EXPECT_EQ(DecodeJournal(written).Records.size(), 10u);
  EXPECT_EQ(DecodeJournal(written).Records[9].Payload, "keystroke 9");
}

class RecoveryFolderTest : public ::testing::Test {
 protected:
  TScratch dir;
  TRecoveryFolder folder{dir / "recovery"};
  std::string doc = dir / "doc.fld";

  // Takes the identity from the file as it is now, so call it while the file holds what counts as
  // loaded. BaseName stays unset here; tests that need the base take the header from the journal
  // itself.
  TJournalHeader HeaderFor(const std::string& path) {
    TJournalHeader header;
    header.CreatedNs = NowNs();
    header.Named = true;
    header.DocumentPath = path;
    header.Identity = IdentityOfFile(path);
    return header;
  }
};

TEST_F(RecoveryFolderTest, AJournalHeldByARunningProgramIsNotTaken) {
  test::Put(doc, "document");
  std::string path;
  // Start stores the name of the new journal file in path.
  auto writer = folder.Start(HeaderFor(doc), doc, nullptr, path);
  writer->Append("change 1");
  ASSERT_TRUE(writer->Flush());
  // A second program (a second open of the file) is refused it.
  EXPECT_TRUE(folder.Orphans().empty());
  // A second open is refused even within this process, which lets one test play both programs.
  EXPECT_EQ(platform::TakeLocked(path), nullptr);
  writer.reset();  // the program is gone
  // The returned orphans keep their journals locked for as long as the vector lives, which is why
  // the second call further down finds nothing.
  auto orphans = folder.Orphans();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].Path, path);
  EXPECT_EQ(orphans[0].Content.Header.DocumentPath, doc);
  ASSERT_EQ(orphans[0].Content.Records.size(), 1u);
  EXPECT_EQ(orphans[0].LastChangeNs, orphans[0].Content.Records[0].TimeNs);
  // While one program looks at it, another does not get it either.
  EXPECT_TRUE(folder.Orphans().empty());
}

TEST_F(RecoveryFolderTest, ContinuingCutsTheTornTail) {
  test::Put(doc, "document");
  std::string path;
  {
    auto writer = folder.Start(HeaderFor(doc), doc, nullptr, path);
    writer->Append("change 1");
    writer->Append("change 2");
  }
  // A kill in the middle of a write.
  const std::string bytes = test::Get(path);
  // Three bytes less leaves the second record incomplete, so just "change 1" can be read.
  test::Put(path, bytes.substr(0, bytes.size() - 3));
  auto orphans = folder.Orphans();
  ASSERT_EQ(orphans.size(), 1u);
  ASSERT_EQ(orphans[0].Content.Records.size(), 1u);
  {
    // Continuing must cut the file back to its valid size before appending. Left in place, the
    // torn bytes would end the reading there, and the new record behind them would never be found.
    auto writer = folder.Continue(orphans[0], nullptr);
    writer->Append("change 2 again");
  }
  const TJournalContent content = ReadJournal(path);
  ASSERT_EQ(content.Records.size(), 2u);
  EXPECT_EQ(content.Records[1].Payload, "change 2 again");
  EXPECT_EQ(content.DroppedBytes, 0u);
}

// A rename leaves the old data intact under another link to it, while writing in place alters the
// data itself. A base that merely shared the document's data would pass the first case and fail
// the second.
TEST_F(RecoveryFolderTest, AJournalOfAFileChangedSinceKeepsItsBase) {
  const struct {
    const char* name;
    bool inPlace;  // as cp or a shell redirection write it
  } cases[] = {{"replaced by a rename", false}, {"written in place", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch scratch;
    TRecoveryFolder recovery(scratch / "recovery");
    const std::string file = scratch / "doc.fld";
    test::Put(file, "as loaded");
    std::string path;
    {
      auto writer = recovery.Start(HeaderFor(file), file, nullptr, path);
      writer->Append("change");
      // The flush comes before the file is altered, so the base is settled while the file still
      // holds the loaded bytes.
      ASSERT_TRUE(writer->Flush());
      EXPECT_FALSE(writer->BaseLost());
    }
    // Another program saves the document meanwhile.
    if (c.inPlace)
      test::Put(file, "saved elsewhere");
    else
      test::ReplaceByRename(file, "saved elsewhere");
    auto orphans = recovery.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    TJournalHeader& header = orphans[0].Content.Header;
    // A Changed verdict must leave the known hash alone, as it is compared with the base below.
    EXPECT_EQ(CheckDiskFile(header.Identity, file), TDiskChange::Changed);
    const std::string base = recovery.BasePath(header);
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(test::Get(base), "as loaded");
    EXPECT_EQ(HashOfFile(base), header.Identity.hash);
  }
}

// The header carries the hash of the loaded bytes, but the file already holds others when the
// journal starts. Replaying edits on such a base would give a wrong document, so the base goes and
// BaseLost says so, while the changes are still journaled.
TEST_F(RecoveryFolderTest, ABaseThatIsNotWhatWasLoadedIsDropped) {
  test::Put(doc, "as loaded");
  const TJournalHeader header = HeaderFor(doc);
  // Written in place between the load and the first change.
  test::Put(doc, "as written since");
  std::string path;
  auto writer = folder.Start(header, doc, nullptr, path);
  writer->Append("change");
  ASSERT_TRUE(writer->Flush());
  EXPECT_TRUE(writer->BaseLost());
  EXPECT_FALSE(fs::exists(folder.BasePath(ReadJournal(path).Header)));
}

TEST_F(RecoveryFolderTest, ABaseOnAnotherFileSystemIsCopiedByTheWriter) {
  const fs::path shm = "/dev/shm";
  std::error_code error;
  // A hard link cannot cross file systems, so this needs a folder on another device. Where
  // /dev/shm is absent or on the same device, the case cannot arise and the test is skipped.
  if (!fs::is_directory(shm, error) ||
      platform::StatFile(shm.string()).device == platform::StatFile(dir.Path().string()).device)
    GTEST_SKIP() << "no second file system";
  const fs::path elsewhere = shm / ("folion-recovery-" + std::to_string(NowNs()));
  {
    // The inner scope closes the writer and its folder before the directory is removed.
    TRecoveryFolder other(elsewhere.string());
    test::Put(doc, "as loaded");
    std::string path;
    auto writer = other.Start(HeaderFor(doc), doc, nullptr, path);
    writer->Append("change");
    ASSERT_TRUE(writer->Flush());
    const TJournalContent content = ReadJournal(path);
    EXPECT_EQ(test::Get(other.BasePath(content.Header)), "as loaded");
  }
  fs::remove_all(elsewhere, error);
}

TEST_F(RecoveryFolderTest, RemoveAndDiscard) {
  test::Put(doc, "document");
  std::string ended, discarded, empty;
  // Two journals with a change each: one to be removed for good, the other to be moved aside.
  for (std::string* path : {&ended, &discarded}) {
    auto writer = folder.Start(HeaderFor(doc), doc, nullptr, *path);
    writer->Append("change");
  }
  // Started without a document to keep as base and closed at once, so it holds a header and no
  // record.
  folder.Start(HeaderFor(doc), "", nullptr, empty).reset();
  folder.Remove(ended);
  EXPECT_FALSE(fs::exists(ended));
  folder.Discard(discarded);
  EXPECT_FALSE(fs::exists(discarded));
  const fs::path kept = fs::path(folder.Folder()) / "discarded" / fs::path(discarded).filename();
  EXPECT_TRUE(fs::exists(kept));
  // The journal with no change is no orphan and goes; the folder holds nothing else.
  EXPECT_TRUE(folder.Orphans().empty());
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.Folder()))
    left.push_back(entry.path().filename().string());
  // The base files must have gone with their journals, or their names would be listed here.
  EXPECT_EQ(left, std::vector<std::string>{"discarded"});
  // Seven days later the discarded journal is gone.
  folder.PurgeDiscarded(NowNs() + 6LL * 24 * 3600 * 1'000'000'000);
  EXPECT_TRUE(fs::exists(kept));
  folder.PurgeDiscarded(NowNs() + 8LL * 24 * 3600 * 1'000'000'000);
  EXPECT_FALSE(fs::exists(kept));
}

// A file that cannot be read as a journal is moved under its own name and not deleted, so its
// bytes are kept and the next search does not meet it again.
TEST_F(RecoveryFolderTest, AnUnreadableJournalIsSetAside) {
  fs::create_directories(folder.Folder());
  test::Put(folder.Folder() + "/junk.journal", "not a journal at all");
  EXPECT_TRUE(folder.Orphans().empty());
  EXPECT_TRUE(fs::exists(fs::path(folder.Folder()) / "discarded/junk.journal"));
}

TEST_F(RecoveryFolderTest, AJournalOfANewerVersionIsLeftForItsProgram) {
  fs::create_directories(folder.Folder());
  std::string bytes = SampleJournal(2);
  bytes[8] = static_cast<char>(kJournalVersion + 1);
  const std::string path = folder.Folder() + "/newer.journal";
  test::Put(path, bytes);
  for (int start = 0; start < 2; ++start) {
    EXPECT_TRUE(folder.Orphans().empty());
    ASSERT_EQ(folder.NewerJournals().size(), 1u);
    EXPECT_TRUE(fs::equivalent(folder.NewerJournals()[0], path));
    folder.PurgeDiscarded(NowNs() + 8LL * 24 * 3600 * 1'000'000'000);
    EXPECT_EQ(test::Get(path), bytes) << "left where it is, untouched";
    EXPECT_FALSE(fs::exists(fs::path(folder.Folder()) / "discarded"));
  }
}

TEST_F(RecoveryFolderTest, WhatIsNoJournalFileIsLeftAlone) {
#if defined(_WIN32)
  GTEST_SKIP() << "no FIFOs by name on Windows";
#else
  fs::create_directories(folder.Folder());
  const std::string fifo = folder.Folder() + "/fifo.journal";
  const std::string sub = folder.Folder() + "/folder.journal";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(sub);
  // Neither is read (a FIFO nobody writes would hold the start for ever).
  EXPECT_TRUE(folder.Orphans().empty());
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_directory(sub));
  const std::string log = test::Get(folder.Folder() + "/log");
  EXPECT_NE(log.find("fifo.journal"), std::string::npos) << log;
  EXPECT_NE(log.find("folder.journal"), std::string::npos) << log;
#endif
}

}  // namespace
}  // namespace folion
