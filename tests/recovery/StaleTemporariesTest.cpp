#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "RecoveryPlatform.h"
#include "RecoveryTestSupport.h"
#include "StaleTemporaries.h"

namespace folion {
namespace {

using test::TScratch;

TEST(StaleTemporaries, NamesOfASavesTemporary) {
  const std::string longName(230, 'n');
  const struct {
    const char* name;
    std::string file;
    std::string base;
    bool expected;
  } cases[] = {
      {"nominal", ".doc.fld.k3j9x0aa.tmp", "doc.fld", true},
      {"another document", ".other.fld.k3j9x0aa.tmp", "doc.fld", false},
      {"upper case is not the save's", ".doc.fld.K3J9X0AA.tmp", "doc.fld", false},
      {"seven letters", ".doc.fld.k3j9x0a.tmp", "doc.fld", false},
      {"not hidden", "doc.fld.k3j9x0aa.tmp", "doc.fld", false},
      {"another ending", ".doc.fld.k3j9x0aa.bak", "doc.fld", false},
      {"a long name cut at 200", "." + longName.substr(0, 200) + ".abcdefgh.tmp", longName, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TTemporaryNames(c.base).Match(c.file), c.expected) << c.name;
}

TEST(StaleTemporaries, OnlyThoseOfAProgramThatIsGone) {
  TScratch dir;
  const std::string doc = dir / "doc.fld";
  test::Put(doc, "document");
  const std::string stale = dir / ".doc.fld.aaaaaaaa.tmp";
  const std::string young = dir / ".doc.fld.bbbbbbbb.tmp";
  const std::string held = dir / ".doc.fld.cccccccc.tmp";
  const std::string foreign = dir / ".other.fld.dddddddd.tmp";
  test::Put(stale, "half a save");
  // The age is set after the write, because writing would bring the modification time back to now.
  test::SetAge(stale, 3600);
  test::Put(young, "just begun");
  test::Put(foreign, "another document's");
  test::SetAge(foreign, 3600);
  test::Put(held, "being written");
  test::SetAge(held, 3600);
  {
    // A save still writing holds its temporary.
    auto writer = platform::TakeLocked(held);
    // Without the lock the sweep below would take this file too and count 2, so the test stops
    // here if it was not obtained.
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(RemoveStaleTemporaries(doc), 1);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(held));
  }
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_TRUE(std::filesystem::exists(foreign));
  // Once its writer is gone, it goes too.
  EXPECT_EQ(RemoveStaleTemporaries(doc), 1);
  EXPECT_FALSE(std::filesystem::exists(held));
  EXPECT_EQ(test::Get(doc), "document");
}

TEST(StaleTemporaries, BesideTheFileALinkLeadsTo) {
  TScratch dir;
  std::filesystem::create_directory(dir.Path() / "real");
  test::Put(dir / "real/doc.fld", "document");
  std::error_code error;
  // The error_code overload reports a refusal instead of throwing, so a system without links skips
  // the test.
  std::filesystem::create_symlink(dir.Path() / "real/doc.fld", dir.Path() / "link.fld", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  test::Put(dir / "real/.doc.fld.aaaaaaaa.tmp", "half a save");
  test::SetAge(dir / "real/.doc.fld.aaaaaaaa.tmp", 3600);
  // The temporary lies in real and not beside the link, so a count of 1 shows that the link was
  // followed.
  EXPECT_EQ(RemoveStaleTemporaries(dir / "link.fld"), 1);
}

}  // namespace
}  // namespace folion

namespace folion {
namespace {

TEST(StaleTemporaries, ASaveInProgressKeepsItsTemporary) {
  test::TScratch dir;
  const std::string doc = dir / "doc.fld";
  test::Put(doc, "old");
  {
    // The age limit passed below is 0, so the temporary's youth cannot protect it, only the fact
    // that it is in use.
    TBinaryFile file(doc, bmWrite);
    file.WriteString("new");
    // Another program's save of the same document, any time while this one writes.
    EXPECT_EQ(RemoveStaleTemporaries(doc, 0), 0);
    file.BeforeReplace([&] { EXPECT_EQ(RemoveStaleTemporaries(doc, 0), 0); });
    file.Commit();
  }
  EXPECT_EQ(test::Get(doc), "new");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  // The whole folder is compared, so a leftover temporary of any name would fail the test.
  EXPECT_EQ(names, std::vector<std::string>{"doc.fld"});
}

}  // namespace
}  // namespace folion
