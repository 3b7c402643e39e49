#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "RecoveryPlatform.h"
#include "RecoveryTestSupport.h"
#include "VersionStore.h"

namespace folion {
namespace {

using test::TScratch;
namespace fs = std::filesystem;

// Times are in nanoseconds, the unit of NowNs and of the file times.
constexpr std::int64_t kS = 1'000'000'000;
constexpr std::int64_t kH = 3600 * kS;
constexpr std::int64_t kD = 24 * kH;
// A fixed now makes the boundaries exact to the nanosecond. The value, 1.8e18, still fits a signed
// 64-bit integer, whose limit is about 9.2e18.
constexpr std::int64_t kNow = 1'800'000'000 * kS;

// Ages (before now) and whether each is kept.
struct TRetentionCase {
  const char* name;
  // In nanoseconds; kept answers position by position.
  std::vector<std::int64_t> ages;
  std::vector<bool> kept;
};

TEST(Retention, Boundaries) {
  std::vector<std::int64_t> fifty;
  // Ages a quarter of an hour apart, from 0 to 12.5 hours. All lie within the last day, so only
  // the limit of 50 can drop the last one.
  for (int i = 0; i < 51; ++i) fifty.push_back(i * kH / 4);
  std::vector<bool> fiftyKept(51, true);
  fiftyKept[50] = false;
  // The boundaries follow one scheme: up to 50 versions younger than a day, then the newest of
  // each day up to 31 days, then the newest of each 30-day month for twelve months, which ends at
  // 31 + 360 = 391 days. Ages of 60, 61 and 90 days are 29, 30 and 59 days into the monthly part,
  // so they fall into months 0, 1 and 1, and the 90-day one loses to the 61-day one.
  const TRetentionCase cases[] = {
      {"nominal: all of the last day", {0, kH, 23 * kH}, {true, true, true}},
      {"recent: 50 kept, the oldest of 51 goes", fifty, fiftyKept},
      {"a day old: daily, the newest of the day", {kD, kD + kH, 2 * kD - 1}, {true, false, false}},
      {"just under a day is still recent", {kD - 1, kD}, {true, true}},
      {"one per day", {2 * kD + kH, 3 * kD + kH, 3 * kD + 2 * kH}, {true, true, false}},
      {"last daily and first monthly", {31 * kD - 1, 31 * kD, 31 * kD + kH}, {true, true, false}},
      {"one per 30-day month",
       {31 * kD + 29 * kD, 31 * kD + 30 * kD, 31 * kD + 59 * kD},
       {true, true, false}},
      {"the twelfth month is the last",
       {31 * kD + 360 * kD - 1, 31 * kD + 360 * kD},
       {true, false}},
      {"a time in the future counts as now", {-kD}, {true}},
      {"nothing", {}, {}},
  };
  for (const TRetentionCase& c : cases) {
    std::vector<std::int64_t> times;
    for (const std::int64_t age : c.ages) times.push_back(kNow - age);
    EXPECT_EQ(RetainedVersions(times, kNow), c.kept) << c.name;
  }
}

TEST(Retention, OrderOfTheListDoesNotMatter) {
  // The newest version stands last, and the first two share a day. The answer keeps the positions
  // of the input, so the dropped one is found in the middle.
  const std::vector<std::int64_t> times{kNow - 3 * kD - kH, kNow - 3 * kD - 2 * kH, kNow - kH};
  EXPECT_EQ(RetainedVersions(times, kNow), (std::vector<bool>{true, false, true}));
}

// The order of the members matters: store and doc are built from dir, and dir is destroyed last,
// after the store that works inside it.
class VersionStoreTest : public ::testing::Test {
 protected:
  TScratch dir;
  TVersionStore store{dir / "state/versions"};
  std::string doc = dir / "doc.fld";
};

// The kept version is a second link to the same file, so the document must be replaced by a
// rename. Writing into it in place would change the kept bytes as well.
TEST_F(VersionStoreTest, KeepsTheReplacedFileByALink) {
  test::Put(doc, "first");
  test::SetAge(doc, 7200);
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Linked);
  // The same file again: kept once.
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Nothing);
  test::ReplaceByRename(doc, "second!");
  // This reaches the new file alone; the first version keeps its age of 7200 seconds, which gives
  // the two times compared below their order.
  test::SetAge(doc, 3600);
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Linked);
  test::ReplaceByRename(doc, "third");

  // The newest version comes first. The third text is absent, since Keep was not called after it
  // was written.
  const std::vector<TKeptVersion> versions = store.List(doc);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(test::Get(versions[0].Path), "second!");
  EXPECT_EQ(versions[0].Size, 7u);
  EXPECT_EQ(test::Get(versions[1].Path), "first");
  EXPECT_GT(versions[0].TimeNs, versions[1].TimeNs);
  EXPECT_EQ(versions[0].Name.substr(versions[0].Name.size() - 4), ".fld");
  EXPECT_EQ(test::Get(store.FolderFor(doc) + "/path"), FullPathOf(doc) + "\n");
  EXPECT_EQ(store.Find(doc, versions[1].Name).Path, versions[1].Path);
  // A version can also be asked for by its place in the list, counted from 1, so 2 is versions[1]
  // and 3 is past the end.
  EXPECT_EQ(store.Find(doc, "2").Path, versions[1].Path);
  EXPECT_THROW(store.Find(doc, "3"), EInOutError);
  EXPECT_THROW(store.Find(doc, "nonsense"), EInOutError);
}

// The document's name may be a link: what it leads to is kept, and only
// a regular file is.
TEST_F(VersionStoreTest, ADocumentReachedThroughALink) {
#ifdef _WIN32
  GTEST_SKIP() << "links need a privilege on Windows";
#else
  const std::string real = dir / "real.fld";
  const std::string folder = dir / "folder";
  fs::create_directory(folder);
  const struct {
    const char* name;
    std::string target;
    TKeepResult result;
  } cases[] = {
      {"to a file", real, TKeepResult::Linked},
      {"to a folder", folder, TKeepResult::Nothing},
      {"to nothing", dir / "missing.fld", TKeepResult::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Put(real, "through the link");
    fs::remove(doc);
    fs::create_symlink(c.target, doc);
    EXPECT_EQ(store.Keep(doc, NowNs()), c.result);
    const std::vector<TKeptVersion> versions = store.List(doc);
    if (c.result == TKeepResult::Linked) {
      ASSERT_EQ(versions.size(), 1u);
      EXPECT_EQ(test::Get(versions[0].Path), "through the link");
      EXPECT_TRUE(versions[0].Recorded);
      EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Nothing);
      fs::remove(versions[0].Path);
    } else {
      EXPECT_TRUE(versions.empty());
    }
  }
#endif
}

TEST_F(VersionStoreTest, TheFolderIsNamedByTheFullPath) {
  const fs::path here = fs::current_path();
  // The working directory belongs to the whole process, so it is put back right after the one call
  // that needs it.
  fs::current_path(dir.Path());
  const std::string relative = store.FolderFor("doc.fld");
  fs::current_path(here);
  EXPECT_EQ(relative, store.FolderFor(doc));
  EXPECT_NE(store.FolderFor(doc), store.FolderFor(dir / "other.fld"));
}

TEST_F(VersionStoreTest, NothingToKeepForANewFile) {
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Nothing);
  EXPECT_TRUE(store.List(doc).empty());
}

TEST_F(VersionStoreTest, AStoreThatCannotBeWrittenIsNotedAndSkipped) {
  test::Put(doc, "first");
  fs::create_directories(dir.Path() / "state");
  // No folder can be made below a plain file, whatever rights the test runs with, so the failure
  // does not depend on permissions.
  test::Put(dir / "state/versions", "a file where the folder should be");
  TVersionStore blocked(dir / "state/versions/sub");
  // The failure comes back as a result and not as an exception, so a save can go on without its
  // version.
  EXPECT_EQ(blocked.Keep(doc, NowNs()), TKeepResult::Skipped);
  EXPECT_EQ(test::Get(doc), "first");
}

// Puts a version into doc's folder as if a save had kept it keptAgo seconds
// ago (negative: in the future), the file itself last written writtenAgo
// seconds ago; its bytes are its name.
std::string PutVersion(const TVersionStore& store, const std::string& doc, std::int64_t keptAgo,
                       std::int64_t writtenAgo, int n = 0) {
  const std::string folder = store.FolderFor(doc);
  fs::create_directories(folder);
  test::Put(folder + "/path", FullPathOf(doc) + "\n");
  // The time of keeping lives in the name, apart from the file's modification time. A positive n
  // adds a suffix, such as .3 before .fld, so that versions with equal stamps do not overwrite one
  // another.
  const std::string name = VersionStamp(NowNs() - keptAgo * kS) +
                           (n > 0 ? "." + std::to_string(n) : std::string()) + ".fld";
  test::Put(folder + "/" + name, name);
  test::SetAge(folder + "/" + name, writtenAgo);
  return name;
}

TEST_F(VersionStoreTest, AVersionsNameCarriesTheTimeItWasKept) {
  const struct {
    std::int64_t TimeNs;
    const char* Stamp;
  } cases[] = {
      {0, "19700101-000000-000"},
      {951'782'400'123'000'000, "20000229-000000-123"},  // a leap day
      {-1, "19691231-235959-999"},                       // before 1970: rounded down
      {1'704'067'199'999'999'999, "20231231-235959-999"},
      {4'102'444'800'000'000'000, "21000101-000000-000"},
  };
  const std::string folder = store.FolderFor(doc);
  fs::create_directories(folder);
  test::Put(folder + "/path", FullPathOf(doc) + "\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stamp);
    EXPECT_EQ(VersionStamp(c.TimeNs), c.Stamp);
    // And back: the time the retention counts by, to the millisecond.
    test::Put(folder + "/" + c.Stamp + ".fld", "x");
    const std::vector<TKeptVersion> listed = store.List(doc);
    ASSERT_EQ(listed.size(), 1u);
    const std::int64_t ms = 1'000'000;
    EXPECT_EQ(listed[0].KeptNs, c.TimeNs - ((c.TimeNs % ms) + ms) % ms);
    fs::remove(folder + "/" + c.Stamp + ".fld");
  }
  // A name with no real date in it counts by the file's own time.
  for (const char* name :
       {"20230230-120000-000.fld", "20231301-120000-000.fld", "20230101-250000-000.fld"}) {
    SCOPED_TRACE(name);
    test::Put(folder + "/" + name, "x");
    test::SetAge(folder + "/" + name, 3600);
    const std::vector<TKeptVersion> listed = store.List(doc);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].KeptNs, listed[0].TimeNs);
    fs::remove(folder + "/" + name);
  }
}

TEST_F(VersionStoreTest, RetentionAppliesAtEachKeepByTheTimeOfKeeping) {
  // Kept long ago: one a year and a half, two on one day (the file times
  // the other way round: they do not count).
  PutVersion(store, doc, 540 * 24 * 3600, 60);
  // Both of these are five days and a minute or two old, so they compete for one daily place. This
  // one was kept later and wins, although its file time is the older of the two.
  const std::string newer = PutVersion(store, doc, 5 * 24 * 3600 + 60, 5 * 24 * 3600 + 120);
  PutVersion(store, doc, 5 * 24 * 3600 + 120, 5 * 24 * 3600 + 60);
  test::Put(doc, "current");
  // The version of 540 days goes in this same call, being past the limit of 391 days.
  EXPECT_EQ(store.Keep(doc, NowNs()), TKeepResult::Linked);
  std::vector<std::string> names;
  for (const TKeptVersion& v : store.List(doc)) names.push_back(test::Get(v.Path));
  EXPECT_EQ(names, (std::vector<std::string>{"current", newer}));
}

// A version just kept must outlive the thinning done by the same Keep, however old its file is and
// however full the places are.
TEST_F(VersionStoreTest, TheVersionASaveReplacesSurvivesItsSave) {
  constexpr std::int64_t kDay = 24 * 3600;
  struct TOther {
    std::int64_t keptAgo, writtenAgo;
    bool kept;
  };
  std::vector<TOther> fiftyAhead;
  // These were kept between 3600 and 3649 seconds ahead of now. Times ahead count as now, so they
  // fill all 50 recent places, yet the replaced version is expected beside them as the 51st.
  for (int i = 0; i < 50; ++i) fiftyAhead.push_back({-3600 - i, 0, true});
  const struct {
    const char* name;
    std::int64_t writtenAgo;  // the replaced file's own time
    std::vector<TOther> others;
  } cases[] = {
      {"written an hour ago", 3600, {}},
      {"written two years ago", 730 * kDay, {}},
      {"written just past the twelfth month", 391 * kDay + 1, {}},
      {"written a few days ago, that day's bucket taken",
       3 * kDay + 3600,
       {{3 * kDay, 3 * kDay, true}}},
      {"the others go by the time they were kept",
       3600,
       {{390 * kDay, 60, true}, {392 * kDay, 60, false}}},
      {"fifty kept in the future (a clock set back)", 60, fiftyAhead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder and store, so versions from one case cannot take places in the
    // next.
    TScratch scratch;
    TVersionStore versions(scratch / "versions");
    const std::string file = scratch / "doc.fld";
    std::vector<std::string> others;
    int n = 0;
    for (const TOther& o : c.others)
      others.push_back(PutVersion(versions, file, o.keptAgo, o.writtenAgo, ++n));
    test::Put(file, "replaced");
    test::SetAge(file, c.writtenAgo);
    // Read back from the file system, which may store the time more coarsely than it was set.
    const std::int64_t written = platform::StatFile(file).modifiedNs;
    EXPECT_EQ(versions.Keep(file, NowNs()), TKeepResult::Linked);
    test::ReplaceByRename(file, "saved");

    const std::vector<TKeptVersion> listed = versions.List(file);
    std::vector<std::string> contents;
    for (const TKeptVersion& v : listed) contents.push_back(test::Get(v.Path));
    // Listed with the file's own time.
    const auto replaced = std::find(contents.begin(), contents.end(), "replaced");
    // A plain failure and continue let the remaining cases run and keep the end iterator from
    // being used as an index below.
    if (replaced == contents.end()) {
      ADD_FAILURE() << "the replaced version is gone";
      continue;
    }
    // contents was filled in the order of listed, so a position in one is valid in the other.
    EXPECT_EQ(listed[static_cast<std::size_t>(replaced - contents.begin())].TimeNs, written);
    for (std::size_t i = 0; i < others.size(); ++i)
      EXPECT_EQ(std::count(contents.begin(), contents.end(), others[i]), c.others[i].kept ? 1 : 0)
          << others[i];
  }
}

TEST_F(VersionStoreTest, CopiedAcrossFileSystems) {
  // /dev/shm is a file system of its own on most Linux machines.
  const fs::path shm = "/dev/shm";
  std::error_code error;
  // The folder test comes first, so the device numbers are compared only where /dev/shm exists. On
  // one shared device Keep could link, and the copy would not be reached.
  if (!fs::is_directory(shm, error) ||
      platform::StatFile(shm.string()).device == platform::StatFile(dir.Path().string()).device)
    GTEST_SKIP() << "no second file system";
  TScratch unused;
  // The time in the name keeps runs apart. This folder lies outside the scratch folder, so it is
  // removed by hand at the end.
  const fs::path root = shm / ("folion-versions-" + std::to_string(NowNs()));
  {
    TVersionStore elsewhere(root.string());
    test::Put(doc, "first");
    test::SetAge(doc, 600);
    // A hard link cannot cross file systems, so the store has to fall back to copying.
    EXPECT_EQ(elsewhere.Keep(doc, NowNs()), TKeepResult::Copied);
    const auto versions = elsewhere.List(doc);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(test::Get(versions[0].Path), "first");
    // The copy carries the time of the version, not of the copying.
    EXPECT_EQ(versions[0].TimeNs / 1'000'000, platform::StatFile(doc).modifiedNs / 1'000'000);
  }
  fs::remove_all(root, error);
}

}  // namespace
}  // namespace folion

namespace folion {
namespace {

// Keeps content as the next version of doc, a millisecond after the last.
TKeepResult KeepNext(TVersionStore& store, const std::string& doc, const std::string& content) {
  static std::int64_t at = NowNs();
  test::ReplaceByRename(doc, content);
  at += 1'000'000;
  return store.Keep(doc, at);
}

std::vector<std::string> Contents(const TVersionStore& store, const std::string& doc) {
  std::vector<std::string> contents;
  for (const TKeptVersion& v : store.List(doc)) contents.push_back(test::Get(v.Path));
  return contents;
}

TEST(VersionBudget, TheOldestGoFirstAndTheOneJustReplacedStays) {
  constexpr std::uint64_t kLots = std::uint64_t{1} << 40;
  const struct {
    const char* name;
    TVersionBudget budget;
    std::vector<std::string> a;  // kept of document a, then of b, in turn
    std::vector<std::string> b;
    std::vector<std::string> leftA;  // newest first
    std::vector<std::string> leftB;
  } cases[] = {
      {"within every budget", {kLots, kLots, 0}, {"a1", "a2"}, {}, {"a2", "a1"}, {}},
      {"per document: the oldest go",
       {25, kLots, 0},
       {"a1--------", "a2--------", "a3--------", "a4--------"},
       {},
       {"a4--------", "a3--------"},
       {}},
      {"one larger than the budget stays",
       {5, kLots, 0},
       {"a1", "a2 is larger"},
       {},
       {"a2 is larger"},
       {}},
      {"in all: the oldest of any document go",
       {kLots, 25, 0},
       {"a1--------", "a2--------"},
       {"b1--------"},
       {"a2--------"},
       {"b1--------"}},
      {"in all: the keeping document's own versions count",
       {kLots, 25, 0},
       {"a1--------"},
       {"b1--------", "b2--------"},
       {},
       {"b2--------", "b1--------"}},
      {"in all: what the document's budget removed no longer counts",
       {25, 35, 0},
       {"a1--------"},
       {"b1--------", "b2--------", "b3--------"},
       {"a1--------"},
       {"b3--------", "b2--------"}},
      {"no room beside the margin: nothing kept, nothing removed",
       {kLots, kLots, kLots},
       {"a1", "a2"},
       {},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch dir;
    TVersionStore store(dir / "versions", c.budget);
    const std::string a = dir / "a.fld";
    const std::string b = dir / "b.fld";
    for (const std::string& content : c.a) KeepNext(store, a, content);
    for (const std::string& content : c.b) KeepNext(store, b, content);
    EXPECT_EQ(Contents(store, a), c.leftA);
    EXPECT_EQ(Contents(store, b), c.leftB);
  }
}

}  // namespace
}  // namespace folion
