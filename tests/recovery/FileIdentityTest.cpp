#include <gtest/gtest.h>

#include <functional>

#include "AppDocument.h"
#include "Checksum.h"
#include "FileIdentity.h"
#include "RecoveryTestSupport.h"

namespace folion {
namespace {

using test::TScratch;

// One row of the table: elsewhere alters the file after its identity was taken, and expected is
// the verdict that must follow.
struct TChangeCase {
  const char* name;
  std::function<void(const std::string& path)> elsewhere;
  TDiskChange expected;
};

TEST(CheckDiskFile, ChangesMadeElsewhere) {
  const TChangeCase cases[] = {
      {"nominal: nothing happened", [](const std::string&) {}, TDiskChange::Unchanged},
      {"touched: a new time, the same bytes", [](const std::string& p) { test::SetAge(p, -30); },
       TDiskChange::Unchanged},
      {"rewritten with the same bytes by a rename",
       [](const std::string& p) { test::ReplaceByRename(p, "original"); }, TDiskChange::Unchanged},
      {"changed: other bytes, same size, same time",
       [](const std::string& p) {
         // Both texts are eight bytes long and the old time is put back, so neither size nor
         // modification time gives the change away.
         const auto time = std::filesystem::last_write_time(p);
         test::Put(p, "ORIGINAL");
         std::filesystem::last_write_time(p, time);
       },
       TDiskChange::Changed},
      {"changed: grown", [](const std::string& p) { test::Put(p, "original and more"); },
       TDiskChange::Changed},
      {"changed: another file renamed over it",
       [](const std::string& p) { test::ReplaceByRename(p, "other"); }, TDiskChange::Changed},
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }, TDiskChange::Missing},
  };
  for (const TChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each row, so a file removed or replaced in one does not affect the next.
    TScratch dir;
    const std::string path = dir / "doc.fld";
    test::Put(path, "original");
    // Not const, because CheckDiskFile writes the new stat into it when the content turns out to
    // be the same.
    TFileIdentity known = IdentityOfFile(path);
    EXPECT_EQ(known.hash, TContentHash::Of("original"));
    c.elsewhere(path);
    EXPECT_EQ(CheckDiskFile(known, path), c.expected);
    if (c.expected == TDiskChange::Unchanged) {
      // The new time is taken over: the next check needs no hashing and agrees.
      EXPECT_EQ(known.stat, platform::StatFile(path));
      EXPECT_EQ(CheckDiskFile(known, path), TDiskChange::Unchanged);
    }
  }
}

// Taking the identity of a missing path does not throw; it records that no file exists. A file
// that appears there later is then Changed.
TEST(CheckDiskFile, AFileWhereNoneWasKnownIsAChange) {
  TScratch dir;
  TFileIdentity known = IdentityOfFile(dir / "new.fld");
  EXPECT_FALSE(known.stat.exists);
  test::Put(dir / "new.fld", "x");
  EXPECT_EQ(CheckDiskFile(known, dir / "new.fld"), TDiskChange::Changed);
}

}  // namespace
}  // namespace folion

namespace folion {
namespace {

// The hash the window remembers comes from the load or save itself: a small
// file's as its bytes pass, a large one's from a second handle beside them.
TEST(FileHash, OfTheBytesLoadAndSaveMoved) {
  for (const std::size_t size : {std::size_t{300'000}, std::size_t{3'000'000}}) {
    SCOPED_TRACE(size);
    test::TScratch dir;
    TAppDocument document;
    document.New();
    document.Groups.Get(0).Text = std::string(size, 'x');  // more than one buffer
    for (const char* name : {"doc.fld", "doc.tsd"}) {
      SCOPED_TRACE(name);
      document.SetFileName(dir / name);
      document.Save();
      EXPECT_EQ(document.FileHash, HashOfFile(dir / name));
      TAppDocument loaded;
      loaded.SetFileName(dir / name);
      loaded.Load();
      EXPECT_EQ(loaded.FileHash, HashOfFile(dir / name));
    }
    // Bytes after the end of the document are the file's too.
    const std::string path = dir / "doc.fld";
    std::string bytes = test::Get(path);
    test::Put(path, bytes + "trailing");
    TAppDocument loaded;
    loaded.SetFileName(path);
    loaded.Load();
    EXPECT_EQ(loaded.FileHash, HashOfFile(path));
    EXPECT_NE(loaded.FileHash, document.FileHash);
  }
}

// The callback reads the path in the middle of Save and must still find the old bytes there, so a
// caller can keep them before they are replaced.
TEST(FileHash, BeforeReplaceSeesTheOldFileInPlace) {
  test::TScratch dir;
  const std::string path = dir / "doc.fld";
  test::Put(path, "old file");
  TAppDocument document;
  document.New();
  document.SetFileName(path);
  std::string seen;
  document.BeforeReplace = [&] { seen = test::Get(path); };
  document.Save();
  EXPECT_EQ(seen, "old file");
  EXPECT_NE(test::Get(path), "old file");
}

}  // namespace
}  // namespace folion
