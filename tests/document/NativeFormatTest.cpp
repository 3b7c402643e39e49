#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppDocument.h"
#include "BinaryFile.h"
#include "NativeFormat.h"
#include "TestSupport.h"

namespace folion {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::LoadedFrom;
using test::SavedAs;

// Position first, then per group its name, state, tag, text and the two selection numbers, with
// the pages in round brackets.
constexpr const char* kDefault = "at 0,0: ['Skupina 1' shut tag0 '' 0+0 ('Strana 1' '' 0+0)]";
constexpr const char* kFormatMessage = "Soubor \"{}\" má chybný formát nebo je poškozen.";
// Expected when the magic is right but the version is not 65536; a wrong magic gives the format
// message even if the version is right.
constexpr const char* kVersionMessage = "Soubor \"{}\" má chybné číslo verze.";

// The default document, spelt out byte by byte.
const std::string kDefaultFile =
    "QVFF0106"
    "\x00\x00\x01\x00"  // version 65536
    "\x01\x00\x00\x00"  // one group
    "\x09"
    "Skupina 1"  // name
    "\x00"
    "\x00"              // collapsed, tag 0
    "\x00\x00\x00\x00"  // empty text
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"  // selection
    "\x01\x00\x00\x00"  // one page
    "\x08"
    "Strana 1"          // name
    "\x00\x00\x00\x00"  // empty text
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"  // selection
    "\x00\x00\x00\x00"
    "\x00\x00\x00\x00"s;  // position 0, 0

// The first 12 bytes, 8 of magic and 4 of version. The group count has to come next.
Bytes Header() { return Bytes().Str("QVFF0106").Int(65536); }

// A group record without pages; the page count follows.
Bytes& Group(Bytes& b, std::string_view name, std::uint8_t expanded = 0, std::uint8_t tag = 0,
             std::string_view text = "") {
  // A name has a one-byte length and a text a four-byte one. The two zeros are the selection.
  return b.Name(name).Byte(expanded).Byte(tag).Counted(text).Int(0).Int(0);
}

// Appends to the Bytes passed in and returns the same object, so calls can be chained or written
// as separate statements.
Bytes& Page(Bytes& b, std::string_view name, std::string_view text = "") {
  return b.Name(name).Counted(text).Int(0).Int(0);
}

// Group "a" without pages and group "b" with pages "p" and "q", then the
// position given.
std::string TwoGroups(std::int32_t group, std::int32_t item) {
  // Group 0 has no pages and group 1 has pages 0 and 1, so the two groups differ in which item
  // numbers they accept.
  Bytes b = Header();
  b.Int(2);
  Group(b, "a").Int(0);
  Group(b, "b").Int(2);
  Page(b, "p");
  Page(b, "q");
  return b.Int(group).Int(item);
}

TEST(NativeFormat, DefaultDocumentIsTheKnownFile) {
  // The 16 bytes up to the group count, 24 for the group, 4 for the page count, 21 for the page
  // and 8 for the position make 73.
  ASSERT_EQ(kDefaultFile.size(), 73u);
  TAppDocument document;
  document.New();
  EXPECT_EQ(SavedAs("new.fld", document), kDefaultFile);
  EXPECT_EQ(LoadedFrom("known.fld", kDefaultFile), kDefault);
}

struct WriteCase {
  const char* name;
  std::function<void(TAppDocument&)> fill;
  std::string expected;
};

TEST(NativeFormat, WriterStoresEveryField) {
  const std::string n255(255, 'n');
  // The letter changes exactly at byte 255, so one byte too many or too few in a cut name is
  // visible.
  const std::string n300 = std::string(255, 'm') + std::string(45, 'x');
  const WriteCase cases[] = {
      {"no groups",
       [](TAppDocument& d) {
         d.Groups.Clear();
         // The position is set along with the clearing, to the pair that stands for an outline
         // without groups.
         d.CurrentGroup = -1;
         d.CurrentItem = -1;
       },
       Header().Int(0).Int(-1).Int(-1)},
      {"name of 255 bytes is stored whole",
       [&](TAppDocument& d) {
         d.New();
         d.Groups.Get(0).Name = n255;
       },
       [&] {
         // Group and Page take a reference to a named Bytes and cannot bind to the temporary from
         // Header(), hence a lambda that is called at once.
         Bytes b = Header();
         b.Int(1);
         Group(b, n255).Int(1);
         Page(b, "Strana 1");
         return b.Int(0).Int(0).str();
       }()},
      {"name of 300 bytes is cut to 255",
       [&](TAppDocument& d) {
         d.New();
         d.Groups.Get(0).Items.Get(0).Name = n300;
       },
       [&] {
         Bytes b = Header();
         b.Int(1);
         Group(b, "Skupina 1").Int(1);
         // One length byte can express at most 255, so the 45 x are dropped and the text length
         // follows the last m.
         Page(b, n300.substr(0, 255));
         return b.Int(0).Int(0).str();
       }()},
      {"every group and page field in order",
       [](TAppDocument& d) {
         d.New();
         TFLDGroup& g = d.Groups.Get(0);
         g.Name = "";
         g.Expanded = true;
         g.Tag = 5;
         g.Text = "t\r\n";
         g.SelStart = 1;
         // A negative length is stored as it is; the writer does not adjust selections.
         g.SelLength = -2;
         TFLDItem& p = g.Items.Get(0);
         p.Name = "";
         p.Text = "xyz";
         p.SelStart = 3;
         p.SelLength = 4;
         d.CurrentGroup = 0;
         // Differs from the item 0 that New selects, so the last integer shows that the item is
         // taken from the document.
         d.CurrentItem = -1;
       },
       Header()
           .Int(1)
           .Byte(0)
           .Byte(1)
           .Byte(5)
           .Counted("t\r\n")
           .Int(1)
           .Int(-2)
           .Int(1)
           .Byte(0)
           .Counted("xyz")
           .Int(3)
           .Int(4)
           .Int(0)
           .Int(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAppDocument document;
    c.fill(document);
    EXPECT_EQ(SavedAs("w.fld", document), c.expected);
  }
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string expected;  // the document read, or the message
};

// Counts and lengths fail in different ways. A negative count reads no records and goes on with
// the next field, a negative text length is a format error, and one larger than the file is a read
// error. The magic is compared once all 8 bytes are there, so "QVS" reports the end of the file
// and not a bad format.
TEST(NativeFormat, ReaderTakesWhatTheFileHolds) {
  const std::string n300 = std::string(255, 'm') + std::string(45, 'x');
  const ReadCase cases[] = {
      {"any non-zero expanded byte is true",
       [] {
         Bytes b = Header();
         b.Int(1);
         Group(b, "g", 2).Int(0);
         return b.Int(0).Int(-1).str();
       }(),
       "at 0,-1: ['g' open tag0 '' 0+0]"},
      {"any tag is kept",
       [] {
         Bytes b = Header();
         b.Int(1);
         Group(b, "g", 0, 7).Int(0);
         return b.Int(0).Int(-1).str();
       }(),
       "at 0,-1: ['g' shut tag7 '' 0+0]"},
      {"a negative group count reads no group, then the position", Header().Int(-4).Int(0).Int(0),
       "at -1,-1:"},
      {"the position after a negative group count is still read",
       Header().Int(-4).Int(0).Str("abc"), "Read beyond end of file"},
      {"a negative page count reads no page",
       [] {
         Bytes b = Header();
         b.Int(1);
         Group(b, "g").Int(-3);
         return b.Int(0).Int(-1).str();
       }(),
       "at 0,-1: ['g' shut tag0 '' 0+0]"},
      {"bytes after the position are not read", kDefaultFile + "garbage", kDefault},
      {"a long name written cut reads back with the fields after it",
       [&] {
         TAppDocument d;
         d.New();
         // Were the stored length and the bytes written to disagree, the fields behind the name
         // would shift. The text "after" coming back intact shows that they agree.
         d.Groups.Get(0).Name = n300;
         d.Groups.Get(0).Text = "after";
         return SavedAs("long.fld", d);
       }(),
       "at 0,0: ['" + std::string(255, 'm') + "' shut tag0 'after' 0+0 ('Strana 1' '' 0+0)]"},
      {"older magic", Bytes().Str("QVFF0104").Int(65536).Int(0).Int(0).Int(0), kFormatMessage},
      {"legacy magic", Bytes().Str("QVSL0104").Int(65536).Int(0).Int(0).Int(0), kFormatMessage},
      {"magic in lower case", Bytes().Str("qvff0106").Int(65536).Int(0).Int(0).Int(0),
       kFormatMessage},
      {"version 1", Bytes().Str("QVFF0106").Int(1).Int(0).Int(0).Int(0), kVersionMessage},
      {"version 65537", Bytes().Str("QVFF0106").Int(65537).Int(0).Int(0).Int(0), kVersionMessage},
      {"empty file", "", "Read beyond end of file"},
      {"shorter than the magic", "QVFF010", "Read beyond end of file"},
      {"wrong magic cut short", "QVS", "Read beyond end of file"},
      {"magic without version", "QVFF0106", "Read beyond end of file"},
      {"negative group text length",
       Header().Int(1).Name("g").Byte(0).Byte(0).Int(-1).Int(0).Int(0).Int(0).Int(0).Int(0),
       kFormatMessage},
      {"negative page text length",
       [] {
         Bytes b = Header();
         b.Int(1);
         Group(b, "g").Int(1);
         // Written out field by field because Page always stores the true length of its text.
         b.Name("p").Int(-100).Int(0).Int(0);
         return b.Int(0).Int(0).str();
       }(),
       kFormatMessage},
      {"a huge text length in a short file",
       Header().Int(1).Name("g").Byte(0).Byte(0).Int(INT32_MAX), "Read beyond end of file"},
      {"a huge group count in a short file", Header().Int(INT32_MAX), "Read beyond end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadedFrom("r.fld", c.bytes), c.expected);
  }
}

struct PositionCase {
  std::int32_t group, item;
  const char* expected;
};

// A stored position always comes back as one the outline has.
TEST(NativeFormat, StoredPositionIsFittedToTheOutline) {
  // Begins with a space because it is joined to the "at group,item:" part of each case.
  const std::string outline =
      " ['a' shut tag0 '' 0+0] ['b' shut tag0 '' 0+0 ('p' '' 0+0) ('q' '' 0+0)]";
  // Three rules cover the table. Group -1 means no position and forces item -1. Another group
  // number outside 0 to 1 falls back to group 0, which has no pages, so 2,0 becomes 0,-1. A valid
  // group is kept, and an item it lacks becomes -1, so 1,2 becomes 1,-1.
  const PositionCase cases[] = {
      {1, 1, "at 1,1:"},
      {1, 0, "at 1,0:"},
      {1, -1, "at 1,-1:"},
      {0, -1, "at 0,-1:"},
      {-1, -1, "at -1,-1:"},
      {1, 2, "at 1,-1:"},
      {1, -2, "at 1,-1:"},
      {0, 0, "at 0,-1:"},
      {2, 0, "at 0,-1:"},
      {-2, 0, "at 0,-1:"},
      {INT32_MAX, INT32_MIN, "at 0,-1:"},
      {-1, 1, "at -1,-1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + "," + std::to_string(c.item));
    EXPECT_EQ(LoadedFrom("p.fld", TwoGroups(c.group, c.item)), c.expected + outline);
  }
  // Without groups there is no group 0 to fall back to, so 0,0 and 3,-1 both become -1,-1.
  EXPECT_EQ(LoadedFrom("none.fld", Header().Int(0).Int(0).Int(0)), "at -1,-1:");
  EXPECT_EQ(LoadedFrom("none.fld", Header().Int(0).Int(3).Int(-1)), "at -1,-1:");
}

TEST(NativeFormat, LoadedFieldsAreSavedBackNormalised) {
  // Pairs of the byte in the file and the byte saved again: anything but 0 loads as true, and true
  // is written as 1.
  const std::pair<std::uint8_t, std::uint8_t> expandedBytes[] = {{2, 1}, {255, 1}, {1, 1}, {0, 0}};
  for (const auto& [stored, saved] : expandedBytes) {
    // Converted to int because a std::uint8_t would be printed as a character.
    SCOPED_TRACE(int{stored});
    Bytes in = Header();
    in.Int(1);
    Group(in, "g", stored, 7).Int(0);
    in.Int(0).Int(-1);
    Bytes out = Header();
    out.Int(1);
    Group(out, "g", saved, 7).Int(0);
    out.Int(0).Int(-1);

    // The file is loaded by hand since the document itself is needed afterwards for saving, and
    // LoadedFrom returns text.
    test::TempDir dir;
    test::WriteFile(dir / "in.fld", in.str());
    TAppDocument document;
    document.SetFileName(dir / "in.fld");
    document.Load();
    // Input and expected output differ at most in the expanded byte; tag 7 must come through
    // unchanged.
    EXPECT_EQ(SavedAs("out.fld", document), out.str());
  }
}

}  // namespace
}  // namespace folion

namespace folion {
namespace {

// Every field a scan hands over, as "group,item,N|T:bytes".
std::vector<std::string> Scanned(const std::string& path) {
  std::vector<std::string> fields;
  TBinaryFile file(path, bmScan);
  ScanNativeDocument(file, [&](const TNativeField& field) {
    fields.push_back(std::to_string(field.Group) + "," + std::to_string(field.Item) +
                     (field.IsName ? ",N:" : ",T:") + std::string(field.Bytes));
  });
  file.Commit();
  return fields;
}

// The same fields from the loaded outline, in the tree's order.
std::vector<std::string> Loaded(const std::string& path) {
  TAppDocument document;
  document.SetFileName(path);
  document.Load();
  std::vector<std::string> fields;
  const auto add = [&](std::int32_t g, std::int32_t i, const char* kind, const std::string& bytes) {
    fields.push_back(std::to_string(g) + "," + std::to_string(i) + kind + bytes);
  };
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    add(g, -1, ",N:", group.Name);
    add(g, -1, ",T:", group.Text);
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      add(g, i, ",N:", group.Items.Get(i).Name);
      add(g, i, ",T:", group.Items.Get(i).Text);
    }
  }
  return fields;
}

// A scan meets exactly the names and texts a load builds, texts longer than
// the read buffer and ones cut across its end included.
TEST(ScanNativeDocument, MeetsWhatALoadBuilds) {
  test::TempDir dir;
  TAppDocument document;
  test::FillSample(document);
  for (const std::size_t size :
       {std::size_t{100'000}, std::size_t{700'000}, std::size_t{3'000'000}}) {
    auto page = std::make_unique<TFLDItem>();
    page->Name = "long " + std::to_string(size);
    page->Text = std::string(size, 'x');
    page->Text[size / 2] = '\r';
    document.Groups.Get(0).Items.Add(std::move(page));
  }
  const std::string path = dir / "sample.fld";
  document.SetFileName(path);
  document.Save();
  const std::vector<std::string> scanned = Scanned(path);
  EXPECT_EQ(scanned, Loaded(path));
}

// A file cut short anywhere fails the scan as it fails a load; a file with
// bytes after the document scans as it loads.
TEST(ScanNativeDocument, FailsWhereALoadFails) {
  test::TempDir dir;
  TAppDocument sample;
  test::FillSample(sample);
  const std::string whole = dir / "whole.fld";
  sample.SetFileName(whole);
  sample.Save();
  const std::string bytes = test::ReadFile(whole);
  const std::string cut = dir / "cut.fld";
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    test::WriteFile(cut, bytes.substr(0, length));
    ASSERT_EQ(test::MessageOf([&] { Scanned(cut); }), "Read beyond end of file") << length;
  }
  test::WriteFile(cut, bytes + "trailing");
  EXPECT_EQ(Scanned(cut), Loaded(whole));
  test::WriteFile(cut, "QVFF0106\x00\x00\x02\x00"s);
  EXPECT_EQ(test::MessageOf([&] { Scanned(cut); }),
            "Soubor \"" + cut + "\" má chybné číslo verze.");
  // A length no file of this size can hold.
  test::WriteFile(cut, "QVFF0106\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\x7F"s);
  EXPECT_EQ(test::MessageOf([&] { Scanned(cut); }), "Read beyond end of file");
}

}  // namespace
}  // namespace folion
