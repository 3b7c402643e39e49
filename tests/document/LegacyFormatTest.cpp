/*
 * Compares .tsd files byte for byte with what the writer should produce, and the outlines read
 * from handmade bytes with their textual description. After the magic and an entry count, such a
 * file is a flat run of heading and text pairs, and a heading that begins with a space is a page
 * of the group before it. Nothing else about the outline is stored, so the reader fills in fixed
 * values: groups open, tag 0, selections 0 and the position on the first group. Failed loads are
 * compared through the same string as successful ones, as the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppDocument.h"
#include "TestSupport.h"

namespace folion {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::Describe;
using test::LoadedFrom;
using test::SavedAs;

// No formatting takes place here: the braces are compared as they stand, where the message would
// name the file.
constexpr const char* kFormatMessage = "Soubor \"{}\" má chybný formát nebo je poškozen.";

// The default document, spelt out byte by byte.
const std::string kDefaultFile =
    "QVSL0104"
    "\x02\x00\x00\x00"  // two entries
    "\x09\x00\x00\x00"
    "Skupina 1"         // group heading
    "\x00\x00\x00\x00"  // empty text
    "\x0A\x00\x00\x00"
    "  Strana 1"          // page heading
    "\x00\x00\x00\x00"    // empty text
    "\x00\x00\x00\x00"s;  // closing zero

// The count covers groups and pages together, one per heading and text pair. The caller appends
// the pairs, and the closing zero where the case needs it.
Bytes Entries(std::int32_t count) { return Bytes().Str("QVSL0104").Int(count); }

TEST(LegacyFormat, DefaultDocumentIsTheKnownFile) {
  // 8 bytes of magic, 4 of count, 4 + 9 + 4 for the group, 4 + 10 + 4 for the page and 4 closing
  // bytes make 51. A literal without the s suffix would end at its first zero byte and fail here.
  ASSERT_EQ(kDefaultFile.size(), 51u);
  TAppDocument document;
  document.New();
  EXPECT_EQ(SavedAs("new.tsd", document), kDefaultFile);
  EXPECT_EQ(LoadedFrom("known.tsd", kDefaultFile),
            "at 0,-1: ['Skupina 1' open tag0 '' 0+0 ('Strana 1' '' 0+0)]");
}

// fill receives a document just constructed, so cases that build on the default group call New
// themselves.
struct WriteCase {
  const char* name;
  std::function<void(TAppDocument&)> fill;
  std::string expected;
};

TEST(LegacyFormat, WriterStoresNamesAndTextsOnly) {
  const WriteCase cases[] = {
      {"no groups", [](TAppDocument& d) { d.Groups.Clear(); }, Entries(0).Int(0)},
      {"empty group name has heading length 0; empty page name is two spaces",
       [](TAppDocument& d) {
         d.New();
         d.Groups.Get(0).Name = "";
         // The two-space indent is written even for an empty name. Without it the heading would
         // have length 0 and read back as a group.
         d.Groups.Get(0).Items.Get(0).Name = "";
       },
       Entries(2).Counted("").Counted("").Counted("  ").Counted("").Int(0)},
      {"flags, colour, selections and position are not stored",
       [](TAppDocument& d) {
         d.New();
         TFLDGroup& g = d.Groups.Get(0);
         g.Expanded = true;
         g.Tag = 4;
         g.SelStart = 9;
         g.Text = "gt";
         g.Items.Get(0).SelLength = 3;
         g.Items.Get(0).Text = "pt\r\n";
         d.CurrentItem = -1;
       },
       Entries(2)
           .Counted("Skupina 1")
           .Counted("gt")
           .Counted("  Strana 1")
           .Counted("pt\r\n")
           .Int(0)},
      {"entries in outline order, pages after their group",
       [](TAppDocument& d) {
         // Two groups and three pages, counting the default one, give the entry count of 5.
         d.New();
         auto second = std::make_unique<TFLDGroup>();
         second->Name = "B";
         for (const char* name : {"b1", "b2"}) {
           auto item = std::make_unique<TFLDItem>();
           item->Name = name;
           second->Items.Add(std::move(item));
         }
         d.Groups.Add(std::move(second));
       },
       Entries(5)
           .Counted("Skupina 1")
           .Counted("")
           .Counted("  Strana 1")
           .Counted("")
           .Counted("B")
           .Counted("")
           .Counted("  b1")
           .Counted("")
           .Counted("  b2")
           .Counted("")
           .Int(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAppDocument document;
    c.fill(document);
    EXPECT_EQ(SavedAs("w.tsd", document), c.expected);
  }
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

// The first byte of a heading decides its kind: " \t\x01 p q" is a page and loses everything
// before the p but keeps the inner space, while "\tT" is a group and keeps its tab. A negative
// length is a format error, whereas a length or count larger than the file ends in a read error. A
// negative count reads as no entries, and the closing integer may be absent.
TEST(LegacyFormat, ReaderBuildsTheOutlineFromHeadings) {
  const ReadCase cases[] = {
      {"page names lose leading spaces and control bytes",
       Entries(2).Counted("G").Counted("").Counted(" \t\x01 p q").Counted("txt"),
       "at 0,-1: ['G' open tag0 '' 0+0 ('p q' 'txt' 0+0)]"},
      {"a heading beginning with a space joins the group before as a page",
       Entries(4)
           .Counted("A")
           .Counted("a")
           .Counted(" B")
           .Counted("b")
           .Counted("  c")
           .Counted("")
           .Counted("D")
           .Counted(""),
       "at 0,-1: ['A' open tag0 'a' 0+0 ('B' 'b' 0+0) ('c' '' 0+0)] ['D' open tag0 '' 0+0]"},
      {"pages before the first group are dropped",
       Entries(3)
           .Counted("  lost")
           .Counted("x")
           .Counted("G")
           .Counted("g")
           .Counted("  kept")
           .Counted("k"),
       "at 0,-1: ['G' open tag0 'g' 0+0 ('kept' 'k' 0+0)]"},
      {"an empty heading and one beginning with a control byte are groups",
       Entries(2).Counted("").Counted("e").Counted("\tT").Counted("t"),
       "at 0,-1: ['' open tag0 'e' 0+0] ['\\x09T' open tag0 't' 0+0]"},
      {"an empty page name after the indent",
       Entries(2).Counted("G").Counted("").Counted("  ").Counted(""),
       "at 0,-1: ['G' open tag0 '' 0+0 ('' '' 0+0)]"},
      {"no entries", Entries(0).Int(0), "at -1,-1:"},
      {"a negative entry count reads nothing", Entries(-3), "at -1,-1:"},
      {"only pages", Entries(2).Counted(" a").Counted("").Counted(" b").Counted(""), "at -1,-1:"},
      {"older magic reads alike", Bytes().Str("QVFF0104").Int(1).Counted("G").Counted("g"),
       "at 0,-1: ['G' open tag0 'g' 0+0]"},
      {"closing integer and what follows are not read",
       Entries(1).Counted("G").Counted("g").Str("junk"), "at 0,-1: ['G' open tag0 'g' 0+0]"},
      {"native magic", Bytes().Str("QVFF0106").Int(0).Int(0), kFormatMessage},
      {"magic in lower case", Bytes().Str("qvsl0104").Int(0).Int(0), kFormatMessage},
      {"more entries counted than held", Entries(3).Counted("G").Counted("g"),
       "Read beyond end of file"},
      {"empty file", "", "Read beyond end of file"},
      {"shorter than the magic", "QVSL010", "Read beyond end of file"},
      {"negative heading length", Entries(1).Int(-1).Counted(""), kFormatMessage},
      {"negative text length", Entries(1).Counted("G").Int(-2), kFormatMessage},
      {"huge heading length", Entries(1).Int(INT32_MAX).Str("abc"), "Read beyond end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadedFrom("r.tsd", c.bytes), c.expected);
  }
}

TEST(LegacyFormat, RoundTripKeepsNamesAndTexts) {
  TAppDocument sample;
  test::FillSample(sample);
  // The bytes must be taken before the loop below changes the sample, so that they come from a
  // document with its own flags, tags and selections.
  const std::string bytes = SavedAs("s.tsd", sample);
  // Everything but names and texts takes the fixed values.
  for (std::int32_t g = 0; g < sample.Groups.Count(); ++g) {
    TFLDGroup& group = sample.Groups.Get(g);
    group.Expanded = true;
    group.Tag = 0;
    group.SelStart = group.SelLength = 0;
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      group.Items.Get(i).SelStart = 0;
      group.Items.Get(i).SelLength = 0;
    }
  }
  // The position a legacy file opens at, given at least one group. The comparison also relies on
  // sample names that the reader leaves alone: a leading space would turn a group into a page or
  // be stripped from a page name.
  sample.CurrentGroup = 0;
  sample.CurrentItem = -1;
  EXPECT_EQ(LoadedFrom("s.tsd", bytes), Describe(sample));
}

}  // namespace
}  // namespace folion
