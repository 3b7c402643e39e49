// Saves whose final rename is interrupted by a signal (NFS and FUSE report
// EINTR there). The test program is linked with --wrap=rename, so the core's
// rename calls reach the stand-in below.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "BinaryFile.h"
#include "TestSupport.h"

extern "C" int __real_rename(const char* from, const char* to);

namespace {

enum class Interruption { None, BeforeRenaming, AfterRenaming };

Interruption gNext = Interruption::None;
int gCalls = 0;

}  // namespace

// The first call after a test arms it reports EINTR, having renamed or not.
extern "C" int __wrap_rename(const char* from, const char* to) {
  ++gCalls;
  const Interruption now = gNext;
  gNext = Interruption::None;
  switch (now) {
    case Interruption::None:
      return __real_rename(from, to);
    case Interruption::BeforeRenaming:
      errno = EINTR;
      return -1;
    case Interruption::AfterRenaming:
      if (__real_rename(from, to) != 0) return -1;
      errno = EINTR;
      return -1;
  }
  return -1;
}

namespace folion::test {
namespace {

TEST(BinaryFileInterrupted, RenameIsCompletedAndTheSaveSucceeds) {
  struct Case {
    const char* name;
    Interruption interruption;
    bool targetExists;
  };
  const Case cases[] = {
      {"before renaming, new file", Interruption::BeforeRenaming, false},
      {"before renaming, replacing", Interruption::BeforeRenaming, true},
      {"after renaming, new file", Interruption::AfterRenaming, false},
      {"after renaming, replacing", Interruption::AfterRenaming, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "notes.fld";
    if (c.targetExists) WriteFile(path, "old");
    gCalls = 0;
    {
      TBinaryFile file(path, bmWrite);
      file.WriteString("new");
      gNext = c.interruption;
      EXPECT_EQ(MessageOf([&] { file.Commit(); }), "no exception");
    }
    gNext = Interruption::None;
    EXPECT_GE(gCalls, 2);
    EXPECT_EQ(ReadFile(path), "new");
    // No temporary is left beside the saved file.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"notes.fld"});
  }
}

// Any other failure of the rename is still reported, and the target stays.
TEST(BinaryFileInterrupted, OtherRenameFailuresAreReported) {
  TempDir dir;
  const std::string path = dir / "notes.fld";
  WriteFile(path, "old");
  {
    TBinaryFile file(path, bmWrite);
    file.WriteString("new");
    std::remove((dir / "notes.fld").c_str());
    std::filesystem::create_directory(PathOf(path));
    EXPECT_NE(MessageOf([&] { file.Commit(); }), "no exception");
  }
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(path)));
}

}  // namespace
}  // namespace folion::test
