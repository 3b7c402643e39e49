// The groups of a large native file, read in blocks and built beside the
// reading, against the same file read group by group.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppDocument.h"
#include "BinaryFile.h"
#include "Checksum.h"
#include "NativeGroups.h"
#include "TestSupport.h"

namespace folion {
namespace {

using test::Bytes;

// Where a field of the sample lies, to damage it.
struct Landmarks {
  std::size_t deepTextLength = 0;  // a page's text length, several blocks in
  std::size_t insideLargeGroup = 0;
  std::size_t insideHugePage = 0;
  std::int32_t groups = 0;
};

std::string TextFor(std::size_t n, std::size_t size) {
  std::string text = std::to_string(n) + ":";
  text.resize(std::max(size, text.size()), static_cast<char>('a' + n % 26));
  return text;
}

// More than the size from which groups are built beside the reading: many
// small groups (many blocks), a group larger than a block (which then
// grows), one with a page too large to be held twice (read field by field),
// an empty group, names of every length, a negative page count (no pages),
// and bytes after the groups.
std::string LargeSample(Landmarks& marks) {
  Bytes b;
  std::size_t n = 0;
  std::size_t lengthAt = 0;
  auto page = [&](std::size_t size) {
    b.Name(std::string(n % 256, 'n'));
    lengthAt = b.str().size();
    b.Counted(TextFor(n, size)).Int(static_cast<int>(n)).Int(2);
    ++n;
  };
  auto group = [&](std::int32_t pages, std::size_t textSize) {
    b.Name("g" + std::to_string(marks.groups)).Byte(marks.groups % 2).Byte(marks.groups % 7);
    b.Counted(TextFor(n++, textSize)).Int(1).Int(-1).Int(pages);
    ++marks.groups;
  };
  for (int g = 0; g < 900; ++g) {
    group(10, 40);
    for (int p = 0; p < 10; ++p) page(300 + (g * 37 + p * 11) % 900);
    if (g == 700) marks.deepTextLength = lengthAt;
  }
  group(25, 10);  // about 2.5 MiB
  for (int p = 0; p < 25; ++p) page(100'000);
  marks.insideLargeGroup = b.str().size() - 1'500'000;
  group(0, 0);
  group(-3, 5);
  group(1, 3);
  page(5'000'000);
  marks.insideHugePage = b.str().size() - 2'000'000;
  for (int g = 0; g < 600; ++g) {
    group(8, 0);
    for (int p = 0; p < 8; ++p) page(700);
  }
  return b.Str("tail bytes");
}

// The groups read by one of the two readers, with what the file still
// delivers after them and its content hash; or the failure's message.
std::string Outcome(const std::string& path, std::int32_t count, bool inBlocks) {
  try {
    TBinaryFile file(path, bmRead);
    TAppDocument document;
    if (inBlocks) {
      ReadNativeGroups(file, count, document.Groups);
    } else {
      for (std::int32_t g = 0; g < count; ++g) document.Groups.Add(ReadNativeGroup(file));
    }
    std::string rest;
    while (rest.size() < 64) {
      char c = 0;
      if (file.ReadBlock(&c, 1) == 0) break;
      rest.push_back(c);
    }
    file.Commit();
    return test::Describe(document) + " then '" + rest + "' hash " +
           std::to_string(file.ContentHash());
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// Equal, or where the two first differ (the outcomes are megabytes long).
testing::AssertionResult Same(const std::string& expected, const std::string& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  const auto at = static_cast<std::size_t>(
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
      expected.begin());
  return testing::AssertionFailure()
         << "differ at " << at << ": expected '" << expected.substr(at, 80) << "', got '"
         << actual.substr(at, 80) << "'";
}

TEST(NativeGroups, LargeFileReadsAsGroupByGroup) {
  test::TempDir dir;
  Landmarks marks;
  const std::string bytes = LargeSample(marks);
  ASSERT_GT(bytes.size(), std::size_t{9} << 20);
  const std::string path = dir / "large.fld";
  test::WriteFile(path, bytes);
  const std::string expected = Outcome(path, marks.groups, false);
  ASSERT_NE(expected.find(" then 'tail bytes' hash " + std::to_string(TContentHash::Of(bytes))),
            std::string::npos)
      << expected.substr(expected.size() - 100);
  EXPECT_TRUE(Same(expected, Outcome(path, marks.groups, true)));
  // Fewer groups asked for than the file holds: the rest is left unread.
  EXPECT_TRUE(Same(Outcome(path, 1000, false), Outcome(path, 1000, true)));
}

// Damage anywhere fails as the group by group reader fails, with the same
// message, and without claiming memory for a length the file cannot hold.
TEST(NativeGroups, DamagedLargeFileFailsAsGroupByGroup) {
  test::TempDir dir;
  Landmarks marks;
  const std::string bytes = LargeSample(marks);
  const auto negative = [](std::string b, std::size_t at) {
    return b.replace(at, 4, "\xFF\xFF\xFF\xFF");
  };
  const auto huge = [](std::string b, std::size_t at) {
    return b.replace(at, 4, "\xFF\xFF\xFF\x7F");
  };
  struct Case {
    const char* what;
    std::string file;
    std::int32_t count;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"negative text length", negative(bytes, marks.deepTextLength), marks.groups,
       "má chybný formát"},
      {"text longer than the file", huge(bytes, marks.deepTextLength), marks.groups,
       "Read beyond end of file"},
      {"cut in a large group", bytes.substr(0, marks.insideLargeGroup), marks.groups,
       "Read beyond end of file"},
      {"cut in a huge page", bytes.substr(0, marks.insideHugePage), marks.groups,
       "Read beyond end of file"},
      {"more groups than the file holds", bytes, marks.groups + 1, "Read beyond end of file"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "damaged.fld";
    test::WriteFile(path, c.file);
    const std::string expected = Outcome(path, c.count, false);
    EXPECT_NE(expected.find(c.message), std::string::npos) << c.what << ": " << expected;
    EXPECT_TRUE(Same(expected, Outcome(path, c.count, true))) << c.what;
  }
}

}  // namespace
}  // namespace folion
