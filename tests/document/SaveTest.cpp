// Saving replaces the previous file only with a complete new one.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <string>

#include "AppDocument.h"
#include "BinaryFileOs.h"
#include "TestSupport.h"

namespace folion {
namespace {

namespace fs = std::filesystem;
using test::MessageOf;
using test::TempDir;

#if !defined(_WIN32)
// Permission, set-id and sticky bits without the file type. stat follows links, and a failure
// gives 0, which matches none of the modes expected here.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}
#endif

#if !defined(_WIN32)
// A document far larger than the limits the failure tests impose.
void FillLarge(TAppDocument& document) {
  document.New();
  document.Groups.Get(0).Items.Get(0).Text = std::string(1'000'000, 'L');
}
#endif

// Saves the default document over whatever path leads to and returns the bytes read back through
// that path, for use as the expected content.
std::string SavedDefault(const std::string& path) {
  TAppDocument document;
  document.New();
  document.SetFileName(path);
  document.Save();
  return test::ReadFile(path);
}

TEST(Save, KeepsTheModeOfTheReplacedFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "no permission bits on Windows; the Windows tests check the attributes instead";
#else
  // A file created under one umask has one mode, so these four different modes cannot all match
  // unless the old mode is carried over.
  for (const mode_t mode : {0600, 0640, 0755, 0604}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = dir / "doc.fld";
    test::WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    SavedDefault(path);
    EXPECT_EQ(ModeOf(path), mode);
  }
#endif
}

TEST(Save, NewFileHonoursTheUmask) {
#if defined(_WIN32)
  GTEST_SKIP() << "no umask on Windows; a new file takes its folder's inherited security";
#else
  TempDir dir;
  const std::string path = dir / "doc.fld";
  // The umask belongs to the whole process, so it is put back before the check. With 027, a file
  // created with 0666 ends up as 0640.
  const mode_t previous = ::umask(027);
  SavedDefault(path);
  ::umask(previous);
  EXPECT_EQ(ModeOf(path), 0640u);
#endif
}

// Another user watching the folder must not read a private document
// through its temporary in the moment before its mode is set: the temporary
// is born no more open than the file it becomes.
TEST(Save, TheTemporaryIsNeverMoreOpenThanTheSavedFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "no permission bits on Windows";
#else
  for (const mode_t mask : {022, 077, 0}) {
    // 0: no file yet.
    for (const mode_t replaced : {0600, 0640, 0644, 0604, 0}) {
      SCOPED_TRACE("umask " + std::to_string(mask) + ", replaced " + std::to_string(replaced));
      TempDir dir;
      const std::string path = dir / "doc.fld";
      if (replaced != 0) {
        test::WriteFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), replaced), 0);
      }
      const mode_t previous = ::umask(mask);
      const os::Target target = os::ExamineTarget(path);
      os::Path temporary;
      const os::Handle handle = os::CreateBeside(path, target, temporary);
      ::umask(previous);
      struct stat born {};
      ASSERT_EQ(::fstat(handle, &born), 0);
      os::CloseQuietly(handle);
      os::RemoveQuietly(temporary);
      const mode_t saved = replaced != 0 ? replaced : (0666 & ~mask);
      EXPECT_EQ(born.st_mode & 0777 & ~saved, 0u) << "born " << (born.st_mode & 0777);
    }
  }
#endif
}

struct LinkCase {
  const char* name;
  // Makes dir/link lead to the file that must receive the document; returns
  // that file's path.
  std::function<std::string(const TempDir&)> prepare;
};

TEST(Save, ThroughSymbolicLinkReplacesTheFileItPointsTo) {
#if defined(_WIN32)
  GTEST_SKIP()
      << "the standard library makes no links on Windows; the Windows tests make their own";
#else
  const LinkCase cases[] = {
      {"absolute link",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         test::WriteFile(d / "real/doc.fld", "old");
         fs::create_symlink(d / "real/doc.fld", d / "link");
         return d / "real/doc.fld";
       }},
      {"relative link",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         test::WriteFile(d / "real/doc.fld", "old");
         // A relative target counts from the folder that holds the link, not from the working
         // directory.
         fs::create_symlink("real/doc.fld", d / "link");
         return d / "real/doc.fld";
       }},
      {"link to a link",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         test::WriteFile(d / "real/doc.fld", "old");
         // Here the target counts from real, although the save starts from a link one folder
         // higher. Resolving "doc.fld" against the outer folder would create a stray file there.
         fs::create_symlink("doc.fld", d / "real/inner");
         fs::create_symlink(d / "real/inner", d / "link");
         return d / "real/doc.fld";
       }},
      {"link to a file not yet there",
       [](const TempDir& d) {
         fs::create_directory(d / "real");
         // A link can be made before its target exists. The save must then create real/doc.fld and
         // leave the link alone.
         fs::create_symlink(d / "real/doc.fld", d / "link");
         return d / "real/doc.fld";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string real = c.prepare(dir);
    const std::string expected = SavedDefault(dir / "link");
    // Renaming a new file onto the given path would put a regular file in the link's place.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(test::ReadFile(real), expected);
    // The size of the default document in the native format, although the name "link" has no
    // extension.
    EXPECT_EQ(expected.size(), 73u);
    // Nothing besides the links and the file remains, in either folder.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link", "real"}));
    std::size_t files = 0;
    // Skips the inner link of the link-to-a-link case, so that a temporary file left beside the
    // document would raise the count to 2.
    for (const auto& entry : fs::directory_iterator(dir / "real"))
      if (!fs::is_symlink(entry.path())) ++files;
    EXPECT_EQ(files, 1u);
  }
#endif
}

TEST(Save, UnwritableTargetIsRefusedAndKept) {
  TempDir dir;
  const std::string path = dir / "doc.fld";
  test::WriteFile(path, "old");
  // Declared outside the scope below so that the checks run after the read-only guard has been
  // destroyed.
  std::string message;
  {
    const test::ReadOnlyFile readOnly(path);
    if (!readOnly.Unwritable())
      GTEST_SKIP() << "root may write any file and this file system has no immutable flag";
    TAppDocument document;
    document.New();
    document.SetFileName(path);
    message = MessageOf([&] { document.Save(); });
  }
  EXPECT_EQ(message, "File access denied");
  EXPECT_EQ(test::ReadFile(path), "old");
  // A refused save must not leave a partly written file next to the old one either.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.fld"});
}

TEST(Load, ReadOnlyFileOpens) {
  TempDir dir;
  const std::string path = dir / "doc.fld";
  SavedDefault(path);
  // Comes after the save, which a read-only file would refuse. Being declared after dir, it is
  // also destroyed before it.
  const test::ReadOnlyFile readOnly(path);
  if (!readOnly.Unwritable())
    GTEST_SKIP() << "root may write any file and this file system has no immutable flag";
  TAppDocument document;
  document.SetFileName(path);
  document.Load();
  EXPECT_EQ(test::Describe(document), "at 0,0: ['Skupina 1' shut tag0 '' 0+0 ('Strana 1' '' 0+0)]");
}

// A save that fails half way: the file size limit lets part of the new file
// through, then the writes fail. The old file must survive, the partial new
// one must go.
TEST(Save, FailingHalfWayKeepsThePreviousFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no file size limit that cuts a write short";
#else
  for (const char* name : {"doc.fld", "doc.tsd"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string path = dir / name;
    // Made before the limit is in force, so the child meets a complete file to replace.
    const std::string old = SavedDefault(path);
    const std::string message = test::RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      // Exceeding the limit raises SIGXFSZ, which would end the process by default. With the
      // signal ignored the write fails with EFBIG instead. The limit stays with the process, which
      // is why this runs in a child: 4096 bytes of the million can be written.
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
      TAppDocument document;
      FillLarge(document);
      document.SetFileName(path);
      return MessageOf([&] { document.Save(); });
    });
    EXPECT_EQ(message, "I/O error " + std::to_string(EFBIG));
    EXPECT_EQ(test::ReadFile(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
  }
#endif
}

// A full disk, on a tiny file system of its own in a private mount namespace
// so that nothing outlives the child.
TEST(Save, DiskFullKeepsThePreviousFile) {
#if defined(_WIN32)
  GTEST_SKIP()
      << "no small file system to fill without rights; the disk-full codes are tested alone";
#else
  TempDir dir;
  const std::string result = test::RunInChild([&]() -> std::string {
    // A new mount namespace needs rights the test may lack. Each setup failure is returned as text
    // beginning with "skip: ", which the parent turns into a skipped test.
    if (::unshare(CLONE_NEWNS) != 0) return "skip: cannot create a mount namespace";
    // Mounts can be shared between namespaces, and the tmpfs would then appear outside the child
    // too. This has to come before the next mount.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: cannot make mounts private";
    // 64 KiB hold the default document of 73 bytes but not the million bytes of FillLarge.
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
      return "skip: cannot mount a small tmpfs";
    const std::string path = dir / "doc.fld";
    // Saved after the mount, so that the previous file lies on the small file system as well.
    const std::string old = SavedDefault(path);
    TAppDocument document;
    FillLarge(document);
    document.SetFileName(path);
    std::string outcome = MessageOf([&] { document.Save(); });
    // These checks belong in the child, because the parent sees the folder beneath the mount,
    // without these files. Each finding is appended to the message, so the exact comparison below
    // fails on it.
    if (test::ReadFile(path) != old) outcome += "; old file changed";
    if (dir.Entries() != std::vector<std::string>{"doc.fld"}) outcome += "; leftovers";
    return outcome;
  });
  // rfind from position 0 tests for the prefix alone, and substr(6) removes its six characters
  // from the reason shown.
  if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << result.substr(6);
  EXPECT_EQ(result, "Disk full");
#endif
}

}  // namespace
}  // namespace folion
