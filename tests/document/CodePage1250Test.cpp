/*
 * Checks the conversions between code page 1250 and Unicode, for single characters and for whole
 * UTF-8 and UTF-16 strings. The single-character functions are tested over their full range,
 * against Qt's decoder where it is available and against each other. The string functions are then
 * tested with round trips, fixed texts and damaged input. One rule runs through the tests: all 256
 * bytes have a character and survive the way there and back, while a character without a byte, or
 * an ill-formed sequence, becomes '?'. Replacement therefore loses information, and those cases
 * are checked in one direction only.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage1250.h"

namespace folion {
namespace {

// The byte at index b has the value b, NUL included, so the result must be handled by its length.
// The counter is an int because a byte-sized one would wrap before reaching 256.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// ICU's converter knows the code page, including the five bytes it leaves
// undefined (mapped to C1 controls as here); Qt only has it where it was
// built with ICU.
TEST(CodePage1250, AgreesWithTheSystemConverterOnEveryByte) {
  QStringDecoder oracle("windows-1250");
  if (!oracle.isValid()) GTEST_SKIP() << "Qt was built without a windows-1250 converter (no ICU)";

  const std::string bytes = AllBytes();
  const QString expected =
      oracle.decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  ASSERT_FALSE(oracle.hasError());
  // One UTF-16 unit per byte is what lets expected[b] below stand for byte b; a different size
  // would shift or overrun the index.
  ASSERT_EQ(expected.size(), 256);

  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Cp1250ToUnicode(static_cast<std::uint8_t>(b)), expected[b].unicode());
  }
  const QByteArray expectedUtf8 = expected.toUtf8();
  EXPECT_EQ(Cp1250ToUtf8(bytes),
            std::string(expectedUtf8.constData(), static_cast<std::size_t>(expectedUtf8.size())));
  EXPECT_EQ(Cp1250ToUtf16(bytes), expected.toStdU16String());
}

TEST(CodePage1250, UndefinedBytesBecomeTheirC1Controls) {
  // The mapping must hold both ways: 0x81 gives U+0081 and U+0081 gives 0x81. It applies to these
  // five only; U+0080 has no byte, since 0x80 holds the euro sign.
  for (const std::uint8_t b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Cp1250ToUnicode(b), static_cast<char16_t>(b));
    EXPECT_EQ(UnicodeToCp1250(b), b);
  }
}

TEST(CodePage1250, EveryByteSequenceSurvivesTheRoundTrip) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(bytes)), bytes);
  EXPECT_EQ(Utf16ToCp1250(Cp1250ToUtf16(bytes)), bytes);

  // The same bytes behind every misalignment of the eight-byte ASCII runs.
  for (std::size_t pad = 0; pad < 9; ++pad) {
    // The pad of 0 to 8 moves the first copy through every offset in a run of eight and one full
    // run. The 17 bytes between are two runs and one more, so with pad 0 the second copy starts at
    // byte 273, one past a multiple of eight.
    const std::string shifted = std::string(pad, 'x') + bytes + std::string(17, 'y') + bytes;
    SCOPED_TRACE(pad);
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(shifted)), shifted);
    EXPECT_EQ(Utf16ToCp1250(Cp1250ToUtf16(shifted)), shifted);
  }
}

// Either a character has its byte, which decodes back to it, or it becomes '?'
// and no byte stands for it.
TEST(CodePage1250, EachCharacterMapsToItsByteOrToQuestionMark) {
  char32_t byteFor[256] = {};
  // Marks the characters that some byte decodes to. None lies above U+FFFF, so this size is
  // enough.
  std::vector<bool> held(0x10000, false);
  for (int b = 0; b < 256; ++b) {
    byteFor[b] = Cp1250ToUnicode(static_cast<std::uint8_t>(b));
    held[byteFor[b]] = true;
  }

  int mapped = 0;
  // Runs over every code point, surrogates included, because the function takes any of these
  // values.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const std::uint8_t b = UnicodeToCp1250(c);
    // The real question mark ends here too: U+003F gives byte 0x3F, which decodes back to it.
    // Omega also gives 0x3F, but that decodes to something else, so it goes on to the checks
    // below.
    if (byteFor[b] == c) {
      ++mapped;
      continue;
    }
    // ASSERT stops at the first wrong character; with over a million of them, EXPECT could flood
    // the log.
    ASSERT_EQ(b, '?') << "U+" << std::hex << static_cast<std::uint32_t>(c);
    // The size test comes first because c soon runs past the end of held.
    ASSERT_FALSE(c < held.size() && held[c]) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  // A byte decodes to one character, so it can be counted once at most. A total of 256 means that
  // every byte was reached.
  EXPECT_EQ(mapped, 256);
}

// Views carry their length, so a case can contain a NUL; they point at literals, which live as
// long as the program.
struct TCase {
  const char* name;
  std::string_view unicode;
  std::string_view cp1250;
};

TEST(CodePage1250, ConvertsTextBothWays) {
  // A hex escape swallows every hex digit after it, so "\xE1b" would be read as one oversized
  // escape. The byte strings are therefore split before letters such as b, c, d and A.
  const TCase cases[] = {
      {"empty", "", ""},
      {"ascii", "Hello, world!\r\n\t~", "Hello, world!\r\n\t~"},
      {"nul inside", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
      {"Czech pangram", "Příliš žluťoučký kůň úpěl ďábelské ódy",
       "P\xF8\xEDli\x9A \x9Elu\x9Do"
       "u\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
       "belsk\xE9 \xF3"
       "dy"},
      {"capitals", "ŠŤŽŹĽŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢß",
       "\x8A\x8D\x8E\x8F\xBC\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0"
       "\xD1"
       "\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"},
      {"three-byte forms", "€‚„…†‡‰‹‘’“”•–—™›˘˛˝˙ˇ",
       "\x80\x82\x84\x85\x86\x87\x89\x8B\x91\x92\x93\x94\x95\x96\x97\x99\x9B\xA2\xB2\xBD\xFF\xA1"},
      {"no-break space and soft hyphen", "a\u00A0b\u00ADc",
       "a\xA0"
       "b\xAD"
       "c"},
      {"long ascii around a letter", "0123456789abcdefžABCDEFGHIJKLMNOPQ",
       "0123456789abcdef\x9E"
       "ABCDEFGHIJKLMNOPQ"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp1250ToUtf8(c.cp1250), c.unicode);
    EXPECT_EQ(Utf8ToCp1250(c.unicode), c.cp1250);
  }
}

TEST(CodePage1250, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // Only the way to the code page is tested, since '?' cannot lead back to the lost character. One
  // character gives one '?', however many UTF-8 bytes it took.
  const TCase cases[] = {
      {"Greek", "Ω", "?"},
      {"CJK between letters", "a中b", "a?b"},
      {"four-byte form is one character", "😀", "?"},
      {"Latin-1 letters the code page lacks", "ÀÅÿ", "???"},
      {"C1 control whose byte holds the euro sign", "\u0080", "?"},
      {"just above the highest held character", "\u2123", "?"},
      {"last BMP character", "\uFFFF", "?"},
      {"highest code point", "\U0010FFFF", "?"},
      {"mixed with held ones", "čΩč", "\xE8?\xE8"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1250(c.unicode), c.cp1250);
  }
}

TEST(CodePage1250, EachIllFormedUtf8SequenceBecomesOneQuestionMark) {
  const TCase cases[] = {
      {"lone continuation byte", "\x80", "?"},
      {"two continuation bytes",
       "a\x80\xBF"
       "b",
       "a??b"},
      {"lead byte at the end", "ab\xC5", "ab?"},
      {"lead byte before ascii",
       "\xC5"
       "A",
       "?A"},
      {"three-byte form cut after two", "\xE2\x82", "?"},
      {"three-byte form cut before ascii",
       "\xE2\x82"
       "A",
       "?A"},
      {"four-byte form cut after three", "\xF0\x9F\x98", "?"},
      {"cut form before a valid one", "\xE2\x82\xC5\xA1", "?\x9A"},
      {"overlong two-byte lead", "\xC0\xAF", "??"},
      {"overlong C1 lead", "\xC1\xBF", "??"},
      {"overlong three-byte form", "\xE0\x80\x80", "???"},
      {"overlong four-byte form", "\xF0\x80\x80\x80", "????"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"bytes never used", "\xF5\xF8\xFE\xFF", "????"},
      {"ill-formed inside a long ascii run", "abcdefgh\xFFijklmnop", "abcdefgh?ijklmnop"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1250(c.unicode), c.cp1250);
  }
}

TEST(CodePage1250, SurrogatesInUtf16) {
  struct TUtf16Case {
    const char* name;
    std::u16string_view utf16;
    std::string_view cp1250;
  };
  // The explicit lengths count UTF-16 units. In the last row the first high surrogate has no
  // partner and gives '?', then the second pairs with the low one and gives another, so three
  // units become two bytes.
  const TUtf16Case cases[] = {
      {"pair is one character", u"a\U0001F600b", "a?b"},
      {"lone high surrogate at the end", std::u16string_view(u"a\xD83D", 2), "a?"},
      {"lone high surrogate before a letter", std::u16string_view(u"\xD83Dč", 2), "?\xE8"},
      {"lone low surrogate", std::u16string_view(u"\xDE00x", 2), "?x"},
      {"low before high is two", std::u16string_view(u"\xDE00\xD83D", 2), "??"},
      {"two high surrogates", std::u16string_view(u"\xD83D\xD83D\xDE00", 3), "??"},
  };
  for (const TUtf16Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToCp1250(c.utf16), c.cp1250);
  }
}

}  // namespace
}  // namespace folion
