// The Windows side of the file layer: error codes, UTF-8 names, sharing,
// attributes and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "TestSupport.h"
#include "WindowsApi.h"

namespace folion {
namespace {

namespace fs = std::filesystem;
using test::MessageOf;
using test::TempDir;

// The tests keep paths as UTF-8 strings while the wide Win32 calls take UTF-16, so names handed to
// the system directly go through here.
std::wstring Wide(const std::string& utf8) { return test::PathOf(utf8).wstring(); }

// Saves through the class under test in its full order: open for writing, write, Commit. A refusal
// in any step leaves as an exception.
void Write(const std::string& path, const std::string& bytes) {
  TBinaryFile file(path, bmWrite);
  file.WriteString(bytes);
  file.Commit();
}

// The caller says how many bytes it expects, 3 for "new" or 5 for "newer". Bytes after that count
// are not looked at, so checks of the whole content use test::ReadFile instead.
std::string Read(const std::string& path, std::int32_t length) {
  TBinaryFile file(path, bmRead);
  return file.ReadString(length);
}

// Names stay in UTF-16, as the system stores them, so a comparison does not depend on a narrow
// code page. The iterator gives no fixed order, hence the sort.
std::vector<std::wstring> WideEntries(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

// err is the raw system code; code and message are what the exception made from it must report.
struct WindowsErrorCase {
  DWORD err;
  int code;
  std::string message;
};

TEST(InOutError, WindowsErrorsMapOntoCauses) {
  // Several system codes fold into one cause. The number alone does not identify the cause:
  // ERROR_DISK_FULL becomes 101 with "Disk full", while system code 101 also gives 101 but keeps
  // the text "I/O error 101". A change that derives the message from the final number would break
  // the last group of rows.
  const WindowsErrorCase cases[] = {
      {ERROR_FILE_NOT_FOUND, 2, "File not found"},
      {ERROR_PATH_NOT_FOUND, 3, "Invalid filename"},
      {ERROR_INVALID_NAME, 3, "Invalid filename"},
      {ERROR_BAD_PATHNAME, 3, "Invalid filename"},
      {ERROR_INVALID_DRIVE, 3, "Invalid filename"},
      {ERROR_BAD_NETPATH, 3, "Invalid filename"},
      {ERROR_BAD_NET_NAME, 3, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, 4, "Too many open files"},
      {ERROR_ACCESS_DENIED, 5, "File access denied"},
      {ERROR_SHARING_VIOLATION, 5, "File access denied"},
      {ERROR_LOCK_VIOLATION, 5, "File access denied"},
      {ERROR_WRITE_PROTECT, 5, "File access denied"},
      {ERROR_HANDLE_DISK_FULL, 101, "Disk full"},
      {ERROR_DISK_FULL, 101, "Disk full"},
      {1295, 101, "Disk full"},  // quota exceeded
      // Unmapped codes keep their own number, even one that equals a fixed code.
      {100, 100, "I/O error 100"},
      {101, 101, "I/O error 101"},
      {ERROR_NOT_READY, 21, "I/O error 21"},
      {ERROR_CRC, 23, "I/O error 23"},
      {ERROR_FILENAME_EXCED_RANGE, 206, "I/O error 206"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const EInOutError error = EInOutError::FromWindowsError(c.err);
    EXPECT_EQ(error.ErrorCode(), c.code);
    EXPECT_STREQ(error.what(), c.message.c_str());
  }
}

// name is the UTF-8 the program passes in; stored is the UTF-16 the folder must then list.
struct NameCase {
  const char* name;  // UTF-8
  std::wstring stored;
};

// The rows use two-, three- and four-byte sequences; the last needs a surrogate pair in UTF-16.
// Bytes C3 A1 must be listed as the single character U+00E1, not as two characters of some narrow
// code page.
TEST(BinaryFileWindows, NamesAreUtf8) {
  const NameCase cases[] = {
      {"Pozn\xC3\xA1mky \xE2\x80\x93 \xC3\xBAter\xC3\xBD.fld",
       L"Pozn\u00E1mky \u2013 \u00FAter\u00FD.fld"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.fld", L"\u65E5\u672C.fld"},
      {"\xF0\x9F\x98\x80 face.fld", L"\U0001F600 face.fld"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / c.name;
    Write(path, "new");
    // Comparing the whole listing checks the name and also that the save left no second file
    // beside it.
    EXPECT_EQ(WideEntries(dir.path()), std::vector<std::wstring>{c.stored});
    EXPECT_EQ(Read(path, 3), "new");
    // The first save created the file; this one goes over an existing file, and the listing must
    // still hold one entry.
    Write(path, "newer");
    EXPECT_EQ(Read(path, 5), "newer");
    EXPECT_EQ(WideEntries(dir.path()), std::vector<std::wstring>{c.stored});
  }
}

// Both modes must refuse such a name in the constructor, without falling back to a similar name
// that is valid.
TEST(BinaryFileWindows, NamesThatAreNotUtf8AreInvalid) {
  const std::pair<const char*, std::string> cases[] = {
      {"bytes that never start a character", "\xFF\xFE.fld"},
      {"a character cut short", "doc\xC3.fld"},
      {"an encoded surrogate", "doc\xED\xA0\x80.fld"},
      {"a NUL inside the name", std::string("doc\0.fld", 8)},
  };
  for (const auto& [name, fileName] : cases) {
    for (const TBinaryFileMode mode : {bmRead, bmWrite}) {
      SCOPED_TRACE(std::string(name) + (mode == bmRead ? ", reading" : ", writing"));
      TempDir dir;
      // A decoy: three of the names begin with "doc", so a conversion that stopped at the bad byte
      // would land on this file. The eight bytes of the last name, cut at the NUL, are exactly
      // "doc".
      test::WriteFile(dir / "doc", "old");
      // Joined by hand: the library's paths refuse such bytes themselves.
      EXPECT_EQ(MessageOf([&] { TBinaryFile file(dir / "" + fileName, mode); }),
                "Invalid filename");
      // The refusal must come before anything is created, so the decoy stays alone and unchanged.
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc"});
      EXPECT_EQ(test::ReadFile(dir / "doc"), "old");
    }
  }
}

// Makes the folder current for the life of the object.
class CurrentFolder {
 public:
  // The old folder is read before the change. If the change throws, the destructor does not run,
  // and there is nothing to restore.
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  // Uses the overload that reports through an error code, because an exception leaving a
  // destructor would end the test program.
  ~CurrentFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  // A copy would restore the old folder a second time, at a moment nobody expects.
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path previous_;
};

// spell receives the temporary folder, which is also the current folder when the result is used;
// the relative spellings depend on that.
struct SpellingCase {
  const char* name;
  std::function<std::string(const fs::path& folder)> spell;  // dir/doc.fld in another spelling
};

TEST(BinaryFileWindows, PathSpellingsReachTheSameFile) {
  // The long-path form needs this: after its prefix Windows does no normalizing, so a forward
  // slash would not count as a separator.
  const auto backslashed = [](const fs::path& folder) {
    std::string text = folder.string();
    for (char& c : text)
      if (c == '/') c = '\\';
    return text;
  };
  // For a folder on drive C the drive row gives "C:doc.fld", with no slash after the colon. That
  // is relative to the drive's current folder, unlike "C:\doc.fld", which lies in the root.
  const SpellingCase cases[] = {
      {"absolute", [&](const fs::path& f) { return backslashed(f) + "\\doc.fld"; }},
      {"forward slashes",
       [&](const fs::path& f) {
         std::string text = backslashed(f) + "\\doc.fld";
         for (char& c : text)
           if (c == '\\') c = '/';
         return text;
       }},
      {"bare name in the current folder", [](const fs::path&) { return std::string("doc.fld"); }},
      {"dot folder", [](const fs::path&) { return std::string(".\\doc.fld"); }},
      {"drive and a name in that drive's current folder",
       [](const fs::path& f) { return f.root_name().string() + "doc.fld"; }},
      {"long-path form",
       [&](const fs::path& f) { return "\\\\?\\" + backslashed(f) + "\\doc.fld"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Declared after dir and so destroyed before it: the process leaves the folder first, since
    // Windows does not remove a folder that is still current.
    const CurrentFolder current(dir.path());
    const std::string spelt = c.spell(dir.path());
    Write(spelt, "first");
    // Checked through the plain path, so a file that landed elsewhere under the other spelling
    // would be noticed.
    EXPECT_EQ(test::ReadFile(dir / "doc.fld"), "first");
    Write(spelt, "second");
    EXPECT_EQ(test::ReadFile(dir / "doc.fld"), "second");
    EXPECT_EQ(Read(spelt, 6), "second");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.fld"});
  }
}

// Closes a handle another program would hold.
struct HeldFile {
  // CreateFileW reports failure with this value, not with null, so one test in the destructor
  // covers both "never opened" and "could not open".
  HANDLE handle = INVALID_HANDLE_VALUE;
  HeldFile() = default;
  // OPEN_EXISTING makes no file, so the path must exist already. A failed open shows only in
  // handle, which the caller has to check.
  HeldFile(const std::string& path, DWORD access, DWORD share)
      : handle(::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  // The object owns its handle alone; a copy would close it twice.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
};

// A handle opened in prepare goes into held because it must outlive the callback and stay open
// during the attempted save.
struct RefusedCase {
  const char* name;
  // Makes dir/name a target no save may replace; may hold it open in held.
  std::function<std::string(const TempDir& dir, HeldFile& held)> prepare;
};

// A target that may not be written is refused before anything is written,
// and stays as it was.
TEST(BinaryFileWindows, RefusedTargetsStayAsTheyWere) {
  const RefusedCase cases[] = {
      {"read-only attribute",
       [](const TempDir& d, HeldFile&) {
         test::WriteFile(d / "doc.fld", "old");
         EXPECT_TRUE(test::MakeReadOnly(d / "doc.fld"));
         return d / "doc.fld";
       }},
      {"held by a program that shares only reading",
       [](const TempDir& d, HeldFile& held) {
         test::WriteFile(d / "doc.fld", "old");
         // Sharing only reading denies others the right to write, delete or rename the file. The
         // check of the old content still works while the handle is open, because reading is
         // shared.
         held.handle = ::CreateFileW(Wide(d / "doc.fld").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(held.handle, INVALID_HANDLE_VALUE);
         return d / "doc.fld";
       }},
      {"a device name", [](const TempDir& d, HeldFile&) { return d / "NUL"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Declared after dir, so the handle is closed before the folder is cleaned up.
    HeldFile held;
    const std::string path = c.prepare(dir, held);
    // Taken after prepare, so it holds what the case itself made: one file, or nothing for the
    // device name.
    const auto before = dir.Entries();
    // Opening alone must fail; the test never gets as far as writing or Commit.
    EXPECT_EQ(MessageOf([&] { TBinaryFile file(path, bmWrite); }), "File access denied");
    EXPECT_EQ(dir.Entries(), before);
    if (!before.empty()) {
      EXPECT_EQ(test::ReadFile(dir / "doc.fld"), "old");
    }
  }
}

// access and share belong to the other program, which opens the file first.
struct SharingCase {
  const char* name;
  DWORD access;  // of the program that holds the file open
  DWORD share;
  std::string outcome;  // what reading the file gives
};

// A reader lets other programs read, write, rename and delete the file.
TEST(BinaryFileWindows, ReadingSharesTheFile) {
  // Windows checks sharing both ways: the reader must tolerate the access already granted, and the
  // holder must tolerate reading. The first three rows test what the reader allows, the last what
  // the holder refuses.
  const SharingCase cases[] = {
      {"a writer that shares reading and writing", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, "text"},
      {"a writer that shares reading", GENERIC_WRITE, FILE_SHARE_READ, "text"},
      {"a program that may delete and shares reading", DELETE, FILE_SHARE_READ, "text"},
      {"a reader that shares nothing", GENERIC_READ, 0, "File access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "doc.fld";
    test::WriteFile(path, "text");
    const HeldFile held(path, c.access, c.share);
    // Without a real holder the reads would succeed for the wrong reason, so the case stops here.
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    std::string got;
    // The text read and the error message go into the same string, so one comparison covers
    // success and refusal.
    try {
      got = Read(path, 4);
    } catch (const EInOutError& error) {
      got = error.what();
    }
    EXPECT_EQ(got, c.outcome);
  }
}

TEST(BinaryFileWindows, SaveKeepsTheAttributes) {
  const std::pair<const char*, DWORD> cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"system", FILE_ATTRIBUTE_SYSTEM},
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"not indexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
      {"none", 0},
  };
  // Only these bits are compared. Others, such as the archive bit, may change with a save.
  constexpr DWORD kCarried =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  // Counts the rows whose attributes the file system really kept; the others are passed over.
  int checked = 0;
  for (const auto& [name, attributes] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string path = dir / "doc.fld";
    test::WriteFile(path, "old");
    const std::wstring wide = Wide(path);
    // Windows clears the attributes through FILE_ATTRIBUTE_NORMAL, which stands for "no others
    // set", so the row with 0 passes that value.
    ASSERT_TRUE(
        ::SetFileAttributesW(wide.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes));
    // Not every file system keeps every attribute (Wine keeps no "not indexed").
    if ((::GetFileAttributesW(wide.c_str()) & kCarried) != attributes) continue;
    ++checked;
    Write(path, "new");
    const DWORD after = ::GetFileAttributesW(wide.c_str());
    // The failure value has every bit set and would satisfy the archive check below, so it is
    // ruled out first.
    ASSERT_NE(after, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(after & kCarried, attributes);
    EXPECT_NE(after & FILE_ATTRIBUTE_ARCHIVE, 0u) << "new content is not yet archived";
    EXPECT_EQ(test::ReadFile(path), "new");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.fld"});
  }
  // The "none" row can run even where no attribute is kept. Two rows that ran mean at least one
  // real attribute was tested.
  if (checked < 2) GTEST_SKIP() << "this file system keeps too few of the attributes";
}

struct LinkCase {
  const char* name;
  // Makes dir\link lead to the file that must receive the save; returns
  // that file's path, or "" when this system made no link.
  std::function<std::string(const TempDir&)> prepare;
};

// True only when a link is really there. The flag lets users without administrator rights create
// links where the system permits it.
bool MakeLink(const std::string& link, const std::string& target) {
  if (!::CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  // Some systems report success and make nothing.
  const DWORD attributes = ::GetFileAttributesW(Wide(link).c_str());
  // The failure value also contains the reparse bit, so it must be excluded before the bit is
  // tested. The attributes are those of the link itself, which makes this work for a link whose
  // target does not exist yet.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(BinaryFileWindows, SaveThroughSymbolicLinkReplacesTheFileItPointsTo) {
  // A relative target counts from the folder of the link that holds it. In "link to a link",
  // real\inner points to "doc.fld", which means real\doc.fld; resolved from the first link's
  // folder it would be a new doc.fld beside "link", and the listing below would show it.
  const LinkCase cases[] = {
      {"absolute link",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "real");
         test::WriteFile(d / "real\\doc.fld", "old");
         return MakeLink(d / "link", d / "real\\doc.fld") ? d / "real\\doc.fld" : "";
       }},
      {"relative link",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "real");
         test::WriteFile(d / "real\\doc.fld", "old");
         return MakeLink(d / "link", "real\\doc.fld") ? d / "real\\doc.fld" : "";
       }},
      {"link to a link",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "real");
         test::WriteFile(d / "real\\doc.fld", "old");
         return MakeLink(d / "real\\inner", "doc.fld") && MakeLink(d / "link", d / "real\\inner")
                    ? d / "real\\doc.fld"
                    : "";
       }},
      {"link to a file not yet there",
       [](const TempDir& d) {
         // No doc.fld is written here, so the save has to create the file at the far end of the
         // link.
         fs::create_directory(d.path() / "real");
         return MakeLink(d / "link", d / "real\\doc.fld") ? d / "real\\doc.fld" : "";
       }},
      {"relative link to a file not yet there, through a link",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "real");
         return MakeLink(d / "real\\inner", "doc.fld") && MakeLink(d / "link", "real\\inner")
                    ? d / "real\\doc.fld"
                    : "";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string real = c.prepare(dir);
    // Ends the whole test, not just this row, since the other rows need links too.
    if (real.empty()) GTEST_SKIP() << "this system makes no symbolic links for this user";
    Write(dir / "link", "new");
    EXPECT_NE(::GetFileAttributesW(Wide(dir / "link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u)
        << "the link was replaced";
    EXPECT_EQ(test::ReadFile(real), "new");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link", "real"}));
    // Counts the entries that are not links, so real\inner does not matter. Exactly one means the
    // save left no working file next to the target.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path() / "real"))
      if ((::GetFileAttributesW(entry.path().wstring().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) ==
          0)
        ++files;
    EXPECT_EQ(files, 1u);
  }
}

}  // namespace
}  // namespace folion
