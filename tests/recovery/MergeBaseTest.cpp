#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "FileIdentity.h"
#include "MergeBase.h"
#include "RecoveryPlatform.h"
#include "RecoveryTestSupport.h"

namespace folion {
namespace {

namespace fs = std::filesystem;
using test::TScratch;

class MergeBaseTest : public ::testing::Test {
 protected:
  TScratch dir;
  TMergeBaseStore store{dir / "state/merge"};
  std::string doc = dir / "doc.fld";

  bool SameFile(const std::string& a, const std::string& b) const {
    const platform::TFileStat x = platform::StatFile(a);
    const platform::TFileStat y = platform::StatFile(b);
    return x.device == y.device && x.file == y.file;
  }
};

TEST_F(MergeBaseTest, KeepsALinkOrACheckedCopyAndFindsOnlyTheSameBytes) {
  const struct {
    const char* name;
    // Between taking the identity and keeping the base.
    std::function<void(const std::string& doc)> beforeKeep;
    // After keeping it, as another program would.
    std::function<void(const std::string& doc)> afterKeep;
    bool linked;
    bool found;
  } cases[] = {
      {"the document's only name", {}, {}, true, true},
      {"a document with a second name",
       [](const std::string& d) { fs::create_hard_link(d, d + ".other"); },
       {},
       false,
       true},
      {"replaced by rename afterwards",
       {},
       [](const std::string& d) { test::ReplaceByRename(d, "theirs"); },
       true,
       true},
      {"written in place afterwards",
       {},
       [](const std::string& d) { test::Put(d, "theirs"); },
       true,
       false},
      {"changed before it was kept",
       [](const std::string& d) { test::ReplaceByRename(d, "other"); },
       {},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(doc + ".other");
    test::Put(doc, "loaded bytes");
    const TFileIdentity identity = IdentityOfFile(doc);
    if (c.beforeKeep) c.beforeKeep(doc);
    store.Keep(doc, identity);
    const std::optional<std::string> kept = store.Find(doc, identity.hash);
    ASSERT_TRUE(kept.has_value() || !c.found);
    if (kept) {
      EXPECT_EQ(SameFile(*kept, doc), c.linked);
      EXPECT_EQ(test::Get(*kept), "loaded bytes");
#ifndef _WIN32
      // Windows has no mode bits; the profile's security keeps the copy.
      if (!c.linked) {
        EXPECT_EQ(fs::status(*kept).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
      }
#endif
    }
    if (c.afterKeep) c.afterKeep(doc);
    EXPECT_EQ(store.Find(doc, identity.hash).has_value(), c.found);
#ifndef _WIN32
    EXPECT_EQ(fs::status(store.Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  }
}

TEST_F(MergeBaseTest, ForgetAndANewKeepReplaceTheBase) {
  test::Put(doc, "first");
  const TFileIdentity first = IdentityOfFile(doc);
  store.Keep(doc, first);
  test::ReplaceByRename(doc, "second");
  const TFileIdentity second = IdentityOfFile(doc);
  store.Keep(doc, second);
  EXPECT_FALSE(store.Find(doc, first.hash).has_value());
  ASSERT_TRUE(store.Find(doc, second.hash).has_value());
  store.Forget(doc);
  EXPECT_FALSE(store.Find(doc, second.hash).has_value());
}

TEST_F(MergeBaseTest, NeverGoesThroughALinkAtTheFolder) {
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "state");
  std::error_code error;
  fs::create_directory_symlink(dir / "elsewhere", dir / "state/merge", error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  test::Put(doc, "bytes");
  const TFileIdentity identity = IdentityOfFile(doc);
  store.Keep(doc, identity);
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_FALSE(store.Find(doc, identity.hash).has_value());
}

}  // namespace
}  // namespace folion
