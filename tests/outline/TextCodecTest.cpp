#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "TextCodec.h"

namespace folion {
namespace {

// The length is passed explicitly, so a NUL inside the view does not end the string; the "NUL byte
// survives" row depends on that. The QString copies the characters and may outlive them.
QString Box(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

struct TTextCase {
  const char* Name;
  std::string Record;
  std::u16string_view BoxText;
  // True when the record already has the form the box gives back, so Back equals Record. "a\nb" is
  // not canonical, since it returns as "a\r\nb".
  bool Canonical;
  std::string Back;  // what the box gives back as a record
};

TEST(TextCodec, RecordAndBoxTextConvertThroughTheCodePage) {
  const TTextCase cases[] = {
      {"empty", "", u"", true, ""},
      {"plain ASCII", "abc", u"abc", true, "abc"},
      {"CR LF is one line break", "a\r\nb\r\n", u"a\nb\n", true, "a\r\nb\r\n"},
      {"lone LF is a break, given back as CR LF", "a\nb", u"a\nb", false, "a\r\nb"},
      {"lone CR is a break, given back as CR LF", "a\rb", u"a\nb", false, "a\r\nb"},
      {"LF CR is two breaks", "a\n\rb", u"a\n\nb", false, "a\r\n\r\nb"},
      {"tabs stay", "\ta\t", u"\ta\t", true, "\ta\t"},
      {"Czech letters", "\xE8\x9A\xED\x9E\xFD", u"čšížý", true, "\xE8\x9A\xED\x9E\xFD"},
      {"euro and no-break space", "\x80\xA0", u"€\u00A0", true, "\x80\xA0"},
      {"undefined bytes survive", "\x81\x83\x88\x90\x98", u"\u0081\u0083\u0088\u0090\u0098", true,
       "\x81\x83\x88\x90\x98"},
      {"NUL byte survives", std::string("a\0b", 3), std::u16string_view(u"a\0b", 3), true,
       std::string("a\0b", 3)},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten fails
    // the row.
    bool canonical = !c.Canonical;
    const QString box = RecordToBoxText(c.Record, &canonical);
    EXPECT_EQ(box, Box(c.BoxText));
    EXPECT_EQ(canonical, c.Canonical);
    EXPECT_EQ(BoxToRecordText(box), c.Back);
  }
}

TEST(TextCodec, EveryKindOfBoxLineBreakBecomesCrLf) {
  const struct {
    const char* Name;
    const char16_t* BoxText;
    std::string Record;
  } cases[] = {
      {"paragraph separator", u"a\u2029b", "a\r\nb"},
      {"line separator", u"a\u2028b", "a\r\nb"},
      {"LF", u"a\nb", "a\r\nb"},
      {"CR LF is one break", u"a\r\nb", "a\r\nb"},
      {"lone CR", u"a\rb", "a\r\nb"},
      {"break at both ends", u"\u2029a\u2029", "\r\na\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BoxToRecordText(Box(c.BoxText)), c.Record);
  }
}

TEST(TextCodec, WhatTheCodePageCannotHoldBecomesOneQuestionMark) {
  const struct {
    const char* Name;
    const char16_t* Text;
    const char16_t* Storable;
    std::string Bytes;
  } cases[] = {
      {"Czech is kept", u"Žluťoučký", u"Žluťoučký", "\x8Elu\x9Dou\xE8k\xFD"},
      {"question mark itself is kept", u"?", u"?", "?"},
      {"Cyrillic letter", u"aЖb", u"a?b", "a?b"},
      {"emoji, a surrogate pair, is one character", u"a\U0001F600b", u"a?b", "a?b"},
      {"lone high surrogate",
       u"a\xD83D"
       u"b",
       u"a?b", "a?b"},
      {"lone low surrogate", u"\xDE00", u"?", "?"},
      {"C1 control of an undefined byte is kept", u"\u0081", u"\u0081", "\x81"},
      {"C1 control of a defined byte is not", u"\u0080", u"?", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StorableText(Box(c.Text)), Box(c.Storable));
    // The bytes must show the same replacements as StorableText. In the emoji row four UTF-16
    // units become three bytes, because the surrogate pair gives one '?'.
    EXPECT_EQ(QStringToBytes(Box(c.Text)), c.Bytes);
  }
  EXPECT_EQ(StorableText(Box(u"a\u2028b\u2029c")), Box(u"a\nb\nc"));
}

// Text from outside is composed and brought to its nearest forms before it
// is stored; what is still left is lost, and said so.
TEST(TextCodec, TextComingInFollowsTheBoundaryAndReportsWhatIsLost) {
  const struct {
    const char* Name;
    const char16_t* Text;
    const char16_t* Storable;
    std::size_t Lost;
    std::u32string Sample;
  } cases[] = {
      {"decomposed letters compose", u"c\u030Caj a\u0301", u"čaj á", 0, U""},
      {"comma below is the cedilla", u"Ștefan ț", u"Ştefan ţ", 0, U""},
      {"typographic spaces and minus", u"a\u2009b \u22125", u"a b -5", 0, U""},
      {"emoji and Cyrillic", u"Šipka → 😀 Привет €", u"Šipka ? ? ?????? €", 8,
       U"\u2192\U0001F600\u041F\u0440\u0438"},
      {"lone surrogate",
       u"a\xD800"
       u"b",
       u"a?b", 1, U"\xD800"},
      {"separators stay breaks", u"ș\u2028Ж\u2029", u"ş\n?\n", 1, U"Ж"},
      // Beyond the core's marks Qt composes: the jamo are one syllable, one '?'.
      {"Hangul jamo", u"a\u1100\u1161b", u"a?b", 1, U"\uAC00"},
      {"Hebrew point", u"\u05E9\u05BC", u"??", 2, U"\u05E9\u05BC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextLoss shown, stored;
    EXPECT_EQ(StorableText(Box(c.Text), &shown), Box(c.Storable));
    EXPECT_EQ(shown.Count, c.Lost);
    EXPECT_EQ(shown.Sample, c.Sample);
    // The bytes a name or a replacement gets, and the same report.
    if (Box(c.Storable).contains(u'\n')) continue;
    EXPECT_EQ(QStringToBytes(Box(c.Text), &stored), QStringToBytes(Box(c.Storable)));
    EXPECT_EQ(stored.Count, c.Lost);
  }
}

TEST(TextCodec, TheNoteNamesTheFirstLostCharactersAndTheirCount) {
  TTextLoss few;
  StorableText(Box(u"😀Ж"), &few);
  EXPECT_EQ(
      LostCharactersNote(few),
      QStringLiteral("Znaky, které dokument nemůže obsahovat, jsou uloženy jako „?“ (2 znaky): "
                     "😀 (U+1F600), Ж (U+0416)"));
  EXPECT_EQ(LostCharactersShortNote(few),
            QStringLiteral("Nelze uložit 2 znaky, místo nich je „?“: 😀 Ж"));
  TTextLoss many;
  StorableText(Box(u"абвгдежз"), &many);
  EXPECT_EQ(
      LostCharactersNote(many),
      QStringLiteral("Znaky, které dokument nemůže obsahovat, jsou uloženy jako „?“ (8 znaků): "
                     "а (U+0430), б (U+0431), в (U+0432), г (U+0433), д (U+0434), …"));
  EXPECT_EQ(LostCharactersShortNote(many),
            QStringLiteral("Nelze uložit 8 znaků, místo nich je „?“: а б в г д …"));
  // The same few again and again: nothing more to name.
  TTextLoss repeated;
  StorableText(Box(u"😀😀😀"), &repeated);
  EXPECT_EQ(LostCharactersShortNote(repeated),
            QStringLiteral("Nelze uložit 3 znaky, místo nich je „?“: 😀"));
  TTextLoss one;
  StorableText(Box(u"a\xD800"), &one);
  EXPECT_EQ(LostCharactersShortNote(one),
            QStringLiteral("Nelze uložit 1 znak, místo něj je „?“: U+D800"));
}

// Offset and BackOffset differ where the mapping cannot be reversed. In "ab\r\ncd" offset 3 lies
// between CR and LF, goes to box position 2 and comes back as 2, while offset 4 goes to 3 and
// comes back as 4.
struct TOffsetCase {
  const char* Name;
  std::string Record;
  std::int64_t Offset;      // in the record
  qsizetype BoxPosition;    // the box position it stands for
  std::int32_t BackOffset;  // that position as a record offset again
};

TEST(TextCodec, OffsetsCountRecordBytesWithCrLfAsTwo) {
  const TOffsetCase cases[] = {
      {"start", "ab\r\ncd", 0, 0, 0},
      {"before the break", "ab\r\ncd", 2, 2, 2},
      {"inside CR LF counts as before the break", "ab\r\ncd", 3, 2, 2},
      {"after the break", "ab\r\ncd", 4, 3, 4},
      {"end", "ab\r\ncd", 6, 5, 6},
      {"beyond the end is the end", "ab\r\ncd", 99, 5, 6},
      {"negative is the start", "ab\r\ncd", -5, 0, 0},
      {"two breaks", "\r\n\r\nx", 4, 2, 4},
      {"lone LF is one byte", "a\nb", 2, 2, 2},
      {"lone CR is one byte", "a\rb", 3, 3, 3},
      {"tab is one byte", "\t\tx", 2, 2, 2},
      {"Czech letters are one byte each", "\xE8\x9A\r\n\xED", 4, 3, 4},
      {"undefined bytes are one byte each", "\x81\x98x", 2, 2, 2},
      {"a CR before CR LF", "\r\r\nx", 3, 2, 3},
      {"inside the CR LF after a CR", "\r\r\nx", 2, 1, 1},
      {"empty record", "", 3, 0, 0},
  };
  for (const TOffsetCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RecordToBoxOffset(c.Record, c.Offset), c.BoxPosition);
    // Starts from the expected position, not from the result above, so each direction is tested on
    // its own.
    EXPECT_EQ(BoxToRecordOffset(c.Record, c.BoxPosition), c.BackOffset);
  }
}

TEST(TextCodec, BoxPositionBeyondTheTextIsTheRecordEnd) {
  // The box shows three characters for these four bytes, so position 100 is clamped to the byte
  // length 4, not to 3.
  EXPECT_EQ(BoxToRecordOffset("a\r\nb", 100), 4);
  EXPECT_EQ(BoxToRecordOffset("", 1), 0);
}

}  // namespace
}  // namespace folion
