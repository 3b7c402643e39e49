// What the program creates in its state folder is the user's alone, and what
// it finds there that it did not make (links above all) is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Checksum.h"
#include "DocumentLock.h"
#include "Journal.h"
#include "RecoveryPlatform.h"
#include "RecoveryTestSupport.h"
#include "VersionStore.h"

extern char** environ;

namespace folion {
namespace {

using test::TScratch;
namespace fs = std::filesystem;

class TUmask {
 public:
  explicit TUmask(mode_t mask) : old_(::umask(mask)) {}
  ~TUmask() { ::umask(old_); }
  TUmask(const TUmask&) = delete;
  TUmask& operator=(const TUmask&) = delete;

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The exit status of a program run as the user "nobody" (uid 65534), or -1
// when it could not be started.
int RunAsNobody(const std::vector<std::string>& args) {
  std::vector<std::string> all{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, "setpriv", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the other-user checks can run here: as root, with setpriv, and
// with a path to the scratch folder that user may walk.
bool OtherUserAvailable(const std::string& readableProbe) {
  return ::geteuid() == 0 && RunAsNobody({"cat", readableProbe}) == 0;
}

// Everything below root with its mode, links not followed.
std::map<std::string, mode_t> Walk(const std::string& root) {
  std::map<std::string, mode_t> found;
  found[""] = ModeOf(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    found[path.substr(root.size() + 1)] = ModeOf(path);
  }
  return found;
}

// Makes every kind of file and folder the program keeps in its state
// folder: versions linked and copied (a document with a second name is
// copied), their records, the path file, the log, a journal with its base
// the discarded folder and the document's lock. Returns the linked version.
std::string FillState(const std::string& state, const std::string& doc, const std::string& twin) {
  TVersionStore store(state + "/versions");
  test::Put(doc, "first");
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Linked);
  const std::string linked = store.List(doc).at(0).Path;
  test::ReplaceByRename(doc, "second");
  fs::create_hard_link(doc, twin);
  EXPECT_EQ(store.Keep(doc, NowNs() + 1'000'000), TKeepResult::Copied);
  store.Note("a line in the log");
  TRecoveryFolder recovery(state + "/recovery");
  TJournalHeader header;
  header.Named = true;
  header.DocumentPath = doc;
  header.Identity = IdentityOfFile(doc);
  std::string kept, dropped;
  {
    auto writer = recovery.Start(header, doc, nullptr, kept);
    writer->Append("change");
    EXPECT_TRUE(writer->Flush());
    EXPECT_FALSE(writer->BaseLost());
  }
  {
    auto writer = recovery.Start(header, doc, nullptr, dropped);
    writer->Append("change");
  }
  recovery.Discard(dropped);
  EXPECT_NE(TDocumentLock::Take(state + "/locks", doc), nullptr);
  return linked;
}

TEST(PrivateState, ModesOfEverythingCreated) {
  const struct {
    mode_t umask;
    mode_t documentMode;
    // A state folder already there, made more open by an earlier build.
    bool existsOpen;
  } cases[] = {
      {022, 0644, false}, {022, 0600, true}, {077, 0600, false}, {077, 0644, true}, {0, 0666, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", document " +
                 std::to_string(c.documentMode) + (c.existsOpen ? ", open state folder" : ""));
    TScratch dir;
    const std::string state = dir / "home/.local/state/folion";
    if (c.existsOpen) {
      fs::create_directories(state + "/versions");
      fs::create_directories(state + "/recovery");
      for (const char* folder : {"", "/versions", "/recovery"})
        fs::permissions(state + folder, static_cast<fs::perms>(0755));
    }
    const TUmask mask(c.umask);
    const std::string doc = dir / "doc.fld";
    test::Put(doc, "");
    ::chmod(doc.c_str(), c.documentMode);
    const std::string linked = FillState(state, doc, dir / "twin.fld");

    std::map<std::string, int> kinds;
    for (const auto& [name, mode] : Walk(state)) {
      const std::string path = name.empty() ? state : state + "/" + name;
      if (fs::is_directory(fs::symlink_status(path))) {
        EXPECT_EQ(mode, 0700u) << name;
        ++kinds["folder"];
        continue;
      }
      // A linked version is the replaced document file itself: its mode is
      // that file's, and only the folder keeps it private.
      const bool isLinked = path == linked;
      EXPECT_EQ(mode, isLinked ? c.documentMode : 0600u) << name;
      ++kinds[isLinked ? "linked" : "private"];
    }
    // state, versions, its document folder, recovery, discarded, locks.
    EXPECT_EQ(kinds["folder"], 6);
    EXPECT_EQ(kinds["linked"], 1);
    // The copied version, the records, path, log, two journals, two bases,
    // the lock.
    EXPECT_GE(kinds["private"], 9);
  }
}

TEST(PrivateState, AnotherUserReadsNothing) {
  TScratch dir;
  // The scratch folder is walkable by others, as a home made by useradd is.
  fs::permissions(dir.Path(), static_cast<fs::perms>(0755));
  const std::string doc = dir / "doc.fld";
  const TUmask mask(022);
  test::Put(doc, "");
  ::chmod(doc.c_str(), 0644);
  if (!OtherUserAvailable(doc))
    GTEST_SKIP() << "needs root, setpriv and a scratch folder the user nobody may walk";
  const std::string state = dir / "state";
  FillState(state, doc, dir / "twin.fld");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(state)) {
    const std::string path = entry.path().string();
    if (entry.is_directory())
      EXPECT_NE(RunAsNobody({"ls", path}), 0) << path;
    else
      EXPECT_NE(RunAsNobody({"cat", path}), 0) << path;
    ++files;
  }
  EXPECT_GT(files, 10);
  EXPECT_NE(RunAsNobody({"ls", state}), 0);
  // The control: the document itself (0644, in an open folder) is readable.
  EXPECT_EQ(RunAsNobody({"cat", doc}), 0);
}

// A small file system of its own (tmpfs) for the state folder, mounted for
// the test's life; unavailable unless the test may mount.
class TSmallFileSystem {
 public:
  TSmallFileSystem(const std::string& at, std::uint64_t bytes) : at_(at) {
    fs::create_directories(at);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~TSmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;
  bool Mounted() const noexcept { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

// Fills the file system of folder to its last block.
void Fill(const std::string& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) {
  }
  std::fclose(out);
  // What the last block does not hold, byte by byte.
  out = std::fopen(file.c_str(), "ab");
  while (std::fputc('x', out) != EOF && std::fflush(out) == 0) {
  }
  std::fclose(out);
}

TEST(PrivateState, VersionsOnAFullFileSystemAreWholeOrAbsent) {
  TScratch dir;
  const std::string state = dir / "state";
  const TSmallFileSystem small(state, 1 << 20);
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  // No margin to check: the copies themselves meet the full disk.
  TVersionStore store(state + "/versions", {std::uint64_t{1} << 40, std::uint64_t{1} << 40, 0});
  const std::string doc = dir / "doc.fld";
  // The document is on another file system: each version is a copy.
  std::string bytes(300'000, 'a');
  const struct {
    const char* name;
    // Filled before the first keep: the path file cannot be written either.
    bool fullFromTheStart;
  } cases[] = {{"full at the first keep", true}, {"full at a later keep", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state + "/versions");
    std::size_t whole = 0;
    if (!c.fullFromTheStart) {
      test::Put(doc, bytes);
      ASSERT_EQ(store.Keep(doc, NowNs()), TKeepResult::Copied);
      whole = 1;
    }
    Fill(state + "/filler");
    for (char fill : {'b', 'c'}) {
      bytes.assign(bytes.size(), fill);
      test::ReplaceByRename(doc, bytes);
      EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Skipped);
    }
    // Nothing torn is listed, nothing half written stays.
    const std::vector<TKeptVersion> listed = store.List(doc);
    EXPECT_EQ(listed.size(), whole);
    for (const TKeptVersion& v : listed) {
      EXPECT_FALSE(v.Damaged);
      EXPECT_EQ(v.Size, bytes.size());
      EXPECT_NO_THROW(TVersionStore::VerifyFile(v));
    }
    std::error_code error;
    std::size_t versionFiles = 0;
    for (const auto& entry : fs::directory_iterator(store.FolderFor(doc), error)) {
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
      versionFiles += entry.path().extension() == ".fld" ? 1 : 0;
    }
    EXPECT_EQ(versionFiles, whole);
    // Space comes back: the next keep works, and the path file is whole.
    fs::remove(state + "/filler");
    bytes.assign(bytes.size(), 'd');
    test::ReplaceByRename(doc, bytes);
    EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Copied);
    EXPECT_EQ(store.List(doc).size(), whole + 1);
    EXPECT_EQ(test::Get(store.FolderFor(doc) + "/path"), FullPathOf(doc) + "\n");
  }
}

TEST(PrivateState, AKeepLeavesTheFreeSpaceMarginByRemovingTheOldestOnly) {
  TScratch dir;
  const std::string state = dir / "state";
  const TSmallFileSystem small(state, 2 << 20);
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string doc = dir / "doc.fld";
  const std::string bytes(300'000, 'v');
  {
    TVersionStore store(state + "/versions", {std::uint64_t{1} << 40, std::uint64_t{1} << 40, 0});
    for (int i = 0; i < 3; ++i) {
      test::ReplaceByRename(doc, bytes + std::to_string(i));
      ASSERT_EQ(store.Keep(doc, NowNs() + i * 1'000'000), TKeepResult::Copied);
    }
  }
  // A margin one byte more than the free space beside the next version: the
  // oldest version has to go, and it is enough.
  const std::uint64_t size = bytes.size() + 1;
  const std::uint64_t free = *platform::FreeSpace(state + "/versions");
  ASSERT_GT(free, size);
  TVersionStore store(state + "/versions",
                      {std::uint64_t{1} << 40, std::uint64_t{1} << 40, free - size + 1});
  test::ReplaceByRename(doc, bytes + "3");
  EXPECT_EQ(store.Keep(doc, NowNs() + 10'000'000), TKeepResult::Copied);
  std::vector<char> last;
  for (const TKeptVersion& v : store.List(doc)) last.push_back(test::Get(v.Path).back());
  EXPECT_EQ(last, (std::vector<char>{'3', '2', '1'}));
}

TEST(PrivateState, ATornPathFileIsRepairedAtTheNextKeep) {
  for (const char* torn : {"", "/hal"}) {
    SCOPED_TRACE(std::string("path file \"") + torn + "\"");
    TScratch dir;
    TVersionStore store(dir / "versions");
    const std::string doc = dir / "doc.fld";
    fs::create_directories(store.FolderFor(doc));
    test::Put(store.FolderFor(doc) + "/path", torn);
    test::Put(doc, "first");
    EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Linked);
    EXPECT_EQ(test::Get(store.FolderFor(doc) + "/path"), FullPathOf(doc) + "\n");
    EXPECT_EQ(store.List(doc).size(), 1u);
  }
}

TEST(PrivateState, ADamagedVersionIsShownSoAndNeverPassesAsWhole) {
  const struct {
    const char* name;
    std::string version;  // what the kept file becomes
    // What the records become (NAME stands for the version's name, HASH for
    // its hash); "=" leaves them.
    std::string records;
    bool listedDamaged;
    bool verifies;
  } cases[] = {
      {"untouched", "=", "=", false, true},
      {"cut short", "keptbyte", "=", true, false},
      {"same size, other bytes", "KEPT BYTES!", "=", false, false},
      {"recorded with another size", "=", "NAME 12 HASH\n", true, false},
      {"recorded with another hash", "=", "NAME 11 0123456789abcdef\n", false, false},
      {"a later line counts", "=", "NAME 12 HASH\nNAME 11 HASH\n", false, true},
      {"the line cut short (a crash before it reached the disk)", "=", "NAME 11 01", false, true},
      {"no records (an earlier build)", "=", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch dir;
    TVersionStore store(dir / "versions");
    const std::string doc = dir / "doc.fld";
    test::Put(doc, "kept bytes!");
    // A second name: the version is a copy, which can be damaged alone.
    fs::create_hard_link(doc, dir / "twin.fld");
    ASSERT_EQ(store.Keep(doc, NowNs()), TKeepResult::Copied);
    TKeptVersion version = store.List(doc).at(0);
    ASSERT_TRUE(version.Recorded);
    const std::string records = store.FolderFor(doc) + "/records";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(version.RecordedHash));
    if (c.version != "=") test::Put(version.Path, c.version);
    if (c.records.empty()) {
      fs::remove(records);
    } else if (c.records != "=") {
      std::string text = c.records;
      for (std::size_t at; (at = text.find("NAME")) != std::string::npos;)
        text.replace(at, 4, version.Name);
      for (std::size_t at; (at = text.find("HASH")) != std::string::npos;)
        text.replace(at, 4, hash);
      test::Put(records, text);
    }
    version = store.List(doc).at(0);
    EXPECT_EQ(version.Damaged, c.listedDamaged);
    if (c.verifies) {
      EXPECT_NO_THROW(TVersionStore::VerifyFile(version));
      EXPECT_NO_THROW(TVersionStore::Verify(version, test::Get(version.Path)));
    } else {
      EXPECT_THROW(TVersionStore::VerifyFile(version), EVersionDamaged);
      EXPECT_THROW(TVersionStore::Verify(version, test::Get(version.Path)), EVersionDamaged);
    }
  }
}

TEST(PrivateState, AVersionOfAFileWithASecondNameDoesNotChangeWithIt) {
  TScratch dir;
  TVersionStore store(dir / "versions");
  const std::string doc = dir / "doc.fld";
  const std::string twin = dir / "twin.fld";
  test::Put(doc, "as kept");
  fs::create_hard_link(doc, twin);
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Copied);
  // Another program writes the other name in place.
  test::Put(twin, "written in place later");
  const TKeptVersion version = store.List(doc).at(0);
  EXPECT_EQ(test::Get(version.Path), "as kept");
  EXPECT_NO_THROW(TVersionStore::VerifyFile(version));
}

TEST(PrivateState, ADamagedVersionTakesNoPlaceInTheRetention) {
  TScratch dir;
  TVersionStore store(dir / "versions");
  const std::string doc = dir / "doc.fld";
  constexpr std::int64_t kDay = 24LL * 3600 * 1'000'000'000;
  const std::int64_t now = NowNs();
  // Two versions kept on one day three days ago, the newer of them torn.
  test::Put(doc, "older, whole");
  fs::create_hard_link(doc, dir / "twin.fld");
  ASSERT_EQ(store.Keep(doc, now - 3 * kDay), TKeepResult::Copied);
  test::ReplaceByRename(doc, "newer, torn later");
  fs::create_hard_link(doc, dir / "twin2.fld");
  ASSERT_EQ(store.Keep(doc, now - 3 * kDay + 3'600'000'000'000), TKeepResult::Copied);
  test::Put(store.List(doc).at(0).Path, "newer");
  test::ReplaceByRename(doc, "now");
  ASSERT_EQ(store.Keep(doc, now), TKeepResult::Linked);
  std::vector<std::string> left;
  for (const TKeptVersion& v : store.List(doc)) left.push_back(test::Get(v.Path));
  EXPECT_EQ(left, (std::vector<std::string>{"now", "older, whole"}));
}

// The state folder itself may be a link the user made (to another disk):
// that one is followed, and what is inside it is private as ever.
TEST(PrivateState, AStateFolderThatIsALinkIsTheUsersChoice) {
  TScratch dir;
  const std::string elsewhere = dir / "other-disk/folion";
  fs::create_directories(elsewhere);
  ::chmod(elsewhere.c_str(), 0755);
  const std::string state = dir / "state";
  fs::create_symlink(elsewhere, state);
  const std::string doc = dir / "doc.fld";
  test::Put(doc, "kept");
  TVersionStore store(state + "/versions");
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Linked);
  EXPECT_EQ(store.List(doc).size(), 1u);
  EXPECT_EQ(ModeOf(elsewhere), 0700u);
  EXPECT_EQ(ModeOf(elsewhere + "/versions"), 0700u);
}

// Every name the program uses in its state folder, planted as a symbolic
// link to the user's other files: nothing outside the state folder changes,
// and the link stays where it was.
TEST(PrivateState, PlantedLinksAreNotFollowed) {
  constexpr std::int64_t kEightDays = 8LL * 24 * 3600 * 1'000'000'000;
  const struct {
    const char* name;
    // Where the link goes, relative to the state folder; it leads into
    // "outside" (to the folder itself when it ends in "/").
    const char* at;
    const char* to;
    std::function<void(const std::string& state, const std::string& doc)> act;
  } cases[] = {
      {"discarded, then purged", "recovery/discarded", "",
       [](const std::string& state, const std::string&) {
         TRecoveryFolder(state + "/recovery").PurgeDiscarded(NowNs() + kEightDays);
       }},
      {"discarded, then a journal set aside", "recovery/discarded", "",
       [](const std::string& state, const std::string&) {
         test::Put(state + "/recovery/junk.journal", "no journal");
         TRecoveryFolder(state + "/recovery").Orphans();
       }},
      {"the versions' log", "versions/log", "notes.txt",
       [](const std::string& state, const std::string&) {
         TVersionStore(state + "/versions").Note("a line");
       }},
      {"the recovery log", "recovery/log", "notes.txt",
       [](const std::string& state, const std::string&) {
         TRecoveryFolder(state + "/recovery").Note("a line");
       }},
      {"a journal", "recovery/1-2-abc.journal", "notes.txt",
       [](const std::string& state, const std::string&) {
         TRecoveryFolder folder(state + "/recovery");
         EXPECT_TRUE(folder.Orphans().empty());
         folder.Discard(state + "/recovery/1-2-abc.journal");
         folder.Remove(state + "/recovery/1-2-abc.journal");
       }},
      {"a dangling path file", "versions/FOLDER/path", "created-by-us",
       [](const std::string& state, const std::string& doc) {
         EXPECT_EQ(TVersionStore(state + "/versions").Keep(doc, NowNs()), TKeepResult::Skipped);
       }},
      {"a document's version folder", "versions/FOLDER", "",
       [](const std::string& state, const std::string& doc) {
         EXPECT_EQ(TVersionStore(state + "/versions").Keep(doc, NowNs()), TKeepResult::Skipped);
       }},
      {"the versions folder", "versions", "",
       [](const std::string& state, const std::string& doc) {
         TVersionStore store(state + "/versions");
         EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Skipped);
         store.Prune(doc, NowNs() + 1000 * kEightDays);
       }},
      {"the recovery folder", "recovery", "",
       [](const std::string& state, const std::string& doc) {
         TRecoveryFolder folder(state + "/recovery");
         std::string path;
         EXPECT_THROW(folder.Start({}, doc, nullptr, path), platform::EForeignEntry);
         folder.PurgeDiscarded(NowNs() + kEightDays);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch dir;
    const std::string state = dir / "state";
    const std::string doc = dir / "doc.fld";
    test::Put(doc, "the document");
    // The user's other files: an old one, a folder open to others.
    const std::string outside = dir / "outside";
    fs::create_directories(outside + "/sub");
    test::Put(outside + "/notes.txt", "mine");
    test::Put(outside + "/sub/old.txt", "old");
    test::SetAge(outside + "/notes.txt", 30 * 24 * 3600);
    ::chmod(outside.c_str(), 0755);
    const auto before = Walk(outside);
    const std::string folderName =
        fs::path(TVersionStore(state + "/versions").FolderFor(doc)).filename().string();
    std::string at = std::string(c.at);
    if (const auto f = at.find("FOLDER"); f != std::string::npos) at.replace(f, 6, folderName);
    const std::string link = state + "/" + at;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(outside + "/" + c.to, link);

    c.act(state, doc);

    EXPECT_EQ(Walk(outside), before);
    EXPECT_EQ(test::Get(outside + "/notes.txt"), "mine");
    EXPECT_EQ(test::Get(outside + "/sub/old.txt"), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside + "/created-by-us")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << "the link is left alone";
  }
}

}  // namespace
}  // namespace folion
