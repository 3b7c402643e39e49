/*
 * Tests a document's life around its files: deriving the title from a name, filling it with
 * default content, choosing a format by extension, saving and loading. Most tests turn the outline
 * and position into text with Describe and compare it before and after a call. The file name,
 * title and two flags are kept apart from that content: New, Load and Save must leave them alone,
 * and SetFileName changes only the name and title. Load and Save work on the name set last, so
 * SetFileName has to come first. A failed Load must change nothing at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppDocument.h"
#include "Document.h"
#include "TestSupport.h"

namespace folion {
namespace {

using test::Bytes;
using test::Describe;
using test::MessageOf;
using test::TempDir;

// What Describe gives after New: position 0,0 and one shut group holding one page. Tests use it
// whenever content must be the default or must have stayed so.
constexpr const char* kDefault = "at 0,0: ['Skupina 1' shut tag0 '' 0+0 ('Strana 1' '' 0+0)]";

// What belongs to the file commands, which Load and Save leave alone.
std::string Flags(const TDocument& document) {
  // Joins the four values into one string, such as "/x/y.fld|y|named|modified", so a single
  // comparison notices a change in any of them.
  return document.FileName + "|" + document.Title + (document.Named ? "|named" : "|unnamed") +
         (document.Modified ? "|modified" : "|unmodified");
}

struct TitleCase {
  std::string path;
  std::string extension;
  std::string title;
};

TEST(SetFileName, DerivesTheTitle) {
  // The name begins after the last slash, backslash or colon, and the extension at the last dot
  // within it. So "plan.old.fld" keeps "plan.old", the dot in "Notes.old" is ignored, and ".fld"
  // is all extension and leaves an empty title.
  const TitleCase cases[] = {
      {"C:\\Notes\\plan.fld", ".fld", "plan"},
      {"C:\\Notes\\plan.old.fld", ".fld", "plan.old"},
      {"C:\\Notes.old\\plan", "", "plan"},
      {"C:\\Notes\\.fld", ".fld", ""},
      {"plan.", ".", "plan"},
      {"(beze jm\xC3\xA9na)", "", "(beze jm\xC3\xA9na)"},
      {"C:plan.tsd", ".tsd", "plan"},
      {"", "", ""},
      {"/home/a/plan.fld", ".fld", "plan"},
      {"/home/a.b/plan", "", "plan"},
      {"/home/a/.fld", ".fld", ""},
      {"relative/dir/notes.tsd.bak", ".bak", "notes.tsd"},
      {"/home/a/", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileExt(c.path), c.extension);
    TAppDocument document;
    document.New();
    // Set to true so that a SetFileName which cleared it would be noticed.
    document.Modified = true;
    document.SetFileName(c.path);
    EXPECT_EQ(document.FileName, c.path);
    EXPECT_EQ(document.Title, c.title);
    // Nothing else changes.
    EXPECT_TRUE(document.Modified);
    EXPECT_FALSE(document.Named);
    EXPECT_EQ(Describe(document), kDefault);
  }
}

TEST(NewDocument, ReplacesAnyContentByTheDefault) {
  TAppDocument document;
  // Starts from other content and sets both flags, so the checks can tell replaced content from
  // file details that must stay.
  test::FillSample(document);
  document.SetFileName("/x/y.fld");
  document.Named = true;
  document.Modified = true;
  document.New();
  EXPECT_EQ(Describe(document), kDefault);
  EXPECT_EQ(document.FileName, "/x/y.fld");
  EXPECT_EQ(document.Title, "y");
  EXPECT_TRUE(document.Named);
  EXPECT_TRUE(document.Modified);
}

TEST(NewDocument, StartsEmptyUntilFilled) {
  TAppDocument document;
  // The constructor makes no group; the default content appears only once New is called.
  EXPECT_EQ(Describe(document), "at 0,0:");
  EXPECT_TRUE(document.FileName.empty());
  EXPECT_FALSE(document.Named || document.Modified);
}

struct FormatCase {
  const char* fileName;
  bool legacy;
};

TEST(FormatChoice, OnlyTheExactLegacyExtensionChoosesTheLegacyFormat) {
  // The comparison is case-sensitive and looks at the last extension of the name alone:
  // "notes.TSD", "notes.tsd.bak" and "dir.tsd/notes" all use the newer format.
  const FormatCase cases[] = {
      {"notes.tsd", true}, {"notes.TSD", false}, {"notes.Tsd", false},     {"notes.tsd.bak", false},
      {"notes", false},    {"notes.fld", false}, {"dir.tsd/notes", false}, {".tsd", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(TAppDocument::IsLegacyFileName(c.fileName), c.legacy);
    TempDir dir;
    // Made in each round, though only the "dir.tsd/notes" row saves into it.
    std::filesystem::create_directory(dir / "dir.tsd");
    const std::string path = dir / c.fileName;
    TAppDocument document;
    document.New();
    document.SetFileName(path);
    document.Save();
    // The first eight bytes name the format written, whatever the file is called.
    EXPECT_EQ(test::ReadFile(path).substr(0, 8), c.legacy ? "QVSL0104" : "QVFF0106");
    TAppDocument loaded;
    loaded.SetFileName(path);
    loaded.Load();
    // The legacy round trip does not bring back everything: the shut group returns open and the
    // position is 0,-1. The newer format returns the default unchanged.
    EXPECT_EQ(Describe(loaded),
              c.legacy ? "at 0,-1: ['Skupina 1' open tag0 '' 0+0 ('Strana 1' '' 0+0)]" : kDefault);
  }
}

// A message may contain {} where the full path belongs; it is filled in later because the
// temporary folder is not known yet.
struct FailedLoadCase {
  const char* name;
  const char* fileName;
  std::string content;  // not written when empty and missing is set
  bool missing;
  std::string message;
};

// A failed Load leaves the outline and the position exactly as they were.
TEST(FailedLoad, LeavesTheDocumentAsItWas) {
  // Shared by the rows that must get past the magic and version checks and fail further on.
  const std::string header = Bytes().Str("QVFF0106").Int(65536);
  // A negative length is reported as a damaged file, but INT32_MAX with only four bytes behind it
  // counts as a short read. The cut rows have valid data before the break, so they would show a
  // Load that changes the document while still reading.
  const FailedLoadCase cases[] = {
      {"missing file", "none.fld", "", true, "File not found"},
      {"empty file", "e.fld", "", false, "Read beyond end of file"},
      {"wrong magic", "m.fld", Bytes().Str("QVSL0104").Int(65536).Int(0).Int(0).Int(0), false,
       "Soubor \"{}\" má chybný formát nebo je poškozen."},
      {"wrong version", "v.fld", Bytes().Str("QVFF0106").Int(1).Int(0).Int(0).Int(0), false,
       "Soubor \"{}\" má chybné číslo verze."},
      {"second group cut short", "c.fld",
       Bytes()
           .Str(header)
           .Int(2)
           .Name("g")
           .Byte(0)
           .Byte(0)
           .Counted("")
           .Int(0)
           .Int(0)
           .Int(0)
           .Name("h")
           .Byte(0),
       false, "Read beyond end of file"},
      {"position missing", "p.fld",
       Bytes().Str(header).Int(1).Name("g").Byte(0).Byte(0).Counted("").Int(0).Int(0).Int(0).Int(0),
       false, "Read beyond end of file"},
      {"negative text length", "n.fld",
       Bytes().Str(header).Int(1).Name("g").Byte(0).Byte(0).Int(-1).Str("abcd"), false,
       "Soubor \"{}\" má chybný formát nebo je poškozen."},
      {"huge text length", "h.fld",
       Bytes().Str(header).Int(1).Name("g").Byte(0).Byte(0).Int(INT32_MAX).Str("abcd"), false,
       "Read beyond end of file"},
      {"legacy entries missing", "l.tsd", Bytes().Str("QVSL0104").Int(3).Counted("g").Counted("t"),
       false, "Read beyond end of file"},
      {"legacy negative heading", "l.tsd", Bytes().Str("QVSL0104").Int(1).Int(-5), false,
       "Soubor \"{}\" má chybný formát nebo je poškozen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / c.fileName;
    if (!c.missing) test::WriteFile(path, c.content);
    TAppDocument document;
    test::FillSample(document);
    // A position other than the default, so a Load that reset it before failing would be noticed.
    document.CurrentGroup = 2;
    document.CurrentItem = 0;
    const std::string before = Describe(document);
    document.SetFileName(path);
    document.Modified = true;
    // Taken after SetFileName and Modified, which change these values on purpose; from here on
    // only Load could alter them.
    const std::string flags = Flags(document);
    std::string expected = c.message;
    if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_EQ(MessageOf([&] { document.Load(); }), expected);
    EXPECT_EQ(Describe(document), before);
    EXPECT_EQ(Flags(document), flags);
  }
}

// Every cut of a valid file fails at the short read, whatever field it splits.
TEST(FailedLoad, EveryTruncationFailsAndChangesNothing) {
  for (const char* name : {"whole.fld", "whole.tsd"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string whole = dir / name;
    TAppDocument sample;
    test::FillSample(sample);
    sample.SetFileName(whole);
    sample.Save();
    const std::string bytes = test::ReadFile(whole);
    // The legacy reader stops before the closing integer.
    const std::size_t needed =
        std::string(name).ends_with(".tsd") ? bytes.size() - 4 : bytes.size();
    // Skips the five letters of "whole" and keeps the extension, giving "cut.fld" or "cut.tsd".
    // The extension must survive because it decides which reader is used.
    const std::string cut = dir / (std::string("cut") + (name + 5));
    // Starts with an empty file and stops one byte before the length the reader needs, as that
    // length would load.
    for (std::size_t length = 0; length < needed; ++length) {
      test::WriteFile(cut, bytes.substr(0, length));
      TAppDocument document;
      document.New();
      document.SetFileName(cut);
      // Stops at the first cut that behaves differently and prints its length, which tells which
      // field was split.
      ASSERT_EQ(MessageOf([&] { document.Load(); }), "Read beyond end of file") << length;
      ASSERT_EQ(Describe(document), kDefault) << length;
    }
  }
}

TEST(Load, SavedDocumentComesBackWhole) {
  TempDir dir;
  const std::string path = dir / "sample.fld";
  TAppDocument sample;
  test::FillSample(sample);
  sample.SetFileName(path);
  // Set so that a Save which cleared the flag would show in the comparison of flags.
  sample.Modified = true;
  const std::string savedFlags = Flags(sample);
  sample.Save();
  EXPECT_EQ(Flags(sample), savedFlags);
  TAppDocument loaded;
  // The default content is there first, so Load has to replace it; adding to it would make the
  // descriptions differ.
  loaded.New();
  loaded.SetFileName(path);
  loaded.Modified = true;
  const std::string loadedFlags = Flags(loaded);
  loaded.Load();
  EXPECT_EQ(Describe(loaded), Describe(sample));
  EXPECT_EQ(Flags(loaded), loadedFlags);
}

}  // namespace
}  // namespace folion
