#include <gtest/gtest.h>

using namespace std::string_literals;

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include "BinaryFile.h"
#include "ExchangeTestSupport.h"
#include "ExportSupport.h"
#include "TestSupport.h"
#include "TextImport.h"

namespace folion {
namespace {

class TTextRoundTrip : public ::testing::TestWithParam<TExportFormat> {};

TEST_P(TTextRoundTrip, GivesTheSameNamesAndTexts) {
  for (const TRoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.Label);
    const TFLDGroups groups = MakeGroups(c.Document);
    const std::string bytes = Export(GetParam(), groups);
    const TImportResult back = GetParam() == TExportFormat::Text ? ReadTextImport(bytes, "x")
                                                                 : ReadMarkdownImport(bytes, "x");
    EXPECT_EQ(Specs(back.Groups), c.Document) << bytes;
    EXPECT_EQ(back.Report.Flattened, 0U);
    EXPECT_TRUE(back.Report.Lost.Empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TTextRoundTrip,
                         ::testing::Values(TExportFormat::Text, TExportFormat::Markdown),
                         [](const auto& info) {
                           return std::string(ExportFormatName(info.param));
                         });

// --- The file, written beside the conversion ----------------------------

// Several of the file writer's buffers' worth of records, every character
// and every kind of break among them.
TFLDGroups SeveralBuffers() {
  std::vector<TGroupSpec> specs;
  const std::string all = EveryCharacter();
  for (int g = 0; g < 60; ++g) {
    TGroupSpec group{{"G" + std::to_string(g), all.substr(static_cast<std::size_t>(g))}, {}};
    for (int p = 0; p < 100; ++p)
      group.Pages.push_back({all.substr(static_cast<std::size_t>(p), 8),
                             all + "\r\n- x\r" + all.substr(static_cast<std::size_t>(p)) + "\n"});
    specs.push_back(std::move(group));
  }
  return MakeGroups(specs);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(test::PathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TExportFile : public ::testing::TestWithParam<TExportFormat> {};

TEST_P(TExportFile, HoldsWhatTheWriterMadeInOrder) {
  const test::TempDir dir;
  const TFLDGroups groups = SeveralBuffers();
  const std::string made = Export(GetParam(), groups);
  ASSERT_GT(made.size(), 4 * exporting::kChunk);
  const std::string file = dir / "out.x";
  ExportTextFile(GetParam(), groups, "Poznámky", {}, file);
  const std::string written = FileBytes(file);
  EXPECT_EQ(written.size(), made.size());
  EXPECT_TRUE(written == made);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.x"});
}

INSTANTIATE_TEST_SUITE_P(Formats, TExportFile,
                         ::testing::Values(TExportFormat::Text, TExportFormat::Markdown,
                                           TExportFormat::Html, TExportFormat::Opml),
                         [](const auto& info) {
                           return std::string(ExportFormatName(info.param));
                         });

#ifndef _WIN32
// The system refuses a write half way (here: past a file size limit, which
// binds root too): the export raises it and leaves the previous file.
TEST(ExportFileError, AFailedWriteRaisesAndKeepsThePreviousFile) {
  const test::TempDir dir;
  const std::string file = dir / "out.txt";
  { std::ofstream(test::PathOf(file)) << "before"; }
  const TFLDGroups groups = SeveralBuffers();
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 2 * exporting::kChunk;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(ExportTextFile(TExportFormat::Text, groups, "t", {}, file), EInOutError);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(FileBytes(file), "before");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}
#endif

TEST(Export, ScopeChoosesTheRecords) {
  const TFLDGroups groups =
      MakeGroups({{{"A", "a"}, {{"A1", "a1"}}}, {{"B", "b"}, {{"B1", "b1"}, {"B2", "b2"}}}});
  struct TCase {
    TExportScope Scope;
    std::vector<TGroupSpec> Expected;
  };
  const TCase cases[] = {
      {{}, Specs(groups)},
      {{1, -1}, {{{"B", "b"}, {{"B1", "b1"}, {"B2", "b2"}}}}},
      // A page alone comes back in a group without a name.
      {{1, 1}, {{{"", ""}, {{"B2", "b2"}}}}},
  };
  for (const TCase& c : cases)
    for (const TExportFormat format : {TExportFormat::Text, TExportFormat::Markdown}) {
      SCOPED_TRACE(std::string(ExportFormatName(format)) + " " + std::to_string(c.Scope.Group) +
                   "/" + std::to_string(c.Scope.Page));
      const std::string bytes = Export(format, groups, c.Scope);
      const TImportResult back = format == TExportFormat::Text ? ReadTextImport(bytes, "x")
                                                               : ReadMarkdownImport(bytes, "x");
      EXPECT_EQ(Specs(back.Groups), c.Expected);
    }
}

TEST(Export, ScopeOutsideTheDocumentIsRefused) {
  const TFLDGroups groups = MakeGroups({{{"A", "a"}, {{"A1", "a1"}}}});
  for (const TExportScope scope : {TExportScope{1, -1}, TExportScope{0, 1}, TExportScope{-1, 0}})
    EXPECT_THROW(Export(TExportFormat::Html, groups, scope), EExportScopeError);
}

TEST(Export, FormatByNameAndExtension) {
  struct TCase {
    const char* FileName;
    std::optional<TExportFormat> Format;
  };
  const TCase cases[] = {
      {"a.txt", TExportFormat::Text},  {"a.MD", TExportFormat::Markdown},
      {"a.htm", TExportFormat::Html},  {"dir.x/a.html", TExportFormat::Html},
      {"a.opml", TExportFormat::Opml}, {"a.pdf", TExportFormat::Pdf},
      {"a.fld", std::nullopt},         {"a", std::nullopt},
      {"dir.txt/a", std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(ExportFormatOfFile(c.FileName), c.Format) << c.FileName;
}

// Files the export did not write: other editors' conventions.
TEST(TextImport, ReadsOtherFilesAsWellAsTheirHeadingsAllow) {
  struct TCase {
    const char* Label;
    bool Markdown;
    std::string Bytes;
    std::vector<TGroupSpec> Expected;
  };
  const TCase cases[] = {
      {"no heading", false, "jen text\nřádek 2\n", {{{"", "jen text\r\nřádek 2"}, {}}}},
      {"LF breaks", false, "G\n===\n\na\nb\n\nP\n---\n\nc\n", {{{"G", "a\r\nb"}, {{"P", "c"}}}}},
      {"BOM", false, "\xEF\xBB\xBFG\r\n=\r\n\r\nx\r\n", {{{"G", "x"}, {}}}},
      {"text before the first heading",
       false,
       "úvod\n\nG\n===\n\nx\n",
       {{{"", "úvod"}, {}}, {{"G", "x"}, {}}}},
      {"markdown soft breaks and paragraphs",
       true,
       "# G\n\nřádek\ndalší\n\nodstavec\n",
       {{{"G", "řádek\r\ndalší\r\n\r\nodstavec"}, {}}}},
      {"markdown deeper headings",
       true,
       "# G\n## P\n### Q\ntext\n#### R\n## S\n",
       {{{"G", ""}, {{"P", ""}, {"P / Q", "text"}, {"P / Q / R", ""}, {"S", ""}}}}},
      {"markdown page before a group", true, "## P\nx\n", {{{"", ""}, {{"P", "x"}}}}},
      {"markdown hashes without a space", true, "#hashtag\n", {{{"", "#hashtag"}, {}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    const TImportResult result =
        c.Markdown ? ReadMarkdownImport(c.Bytes, "x") : ReadTextImport(c.Bytes, "x");
    EXPECT_EQ(Utf8Specs(result.Groups), c.Expected);
  }
}

TEST(TextImport, FlatteningAndLostCharactersAreReported) {
  const TImportResult result = ReadMarkdownImport("# G\n## P\n### Q\n\n日本 ✓\n", "x");
  EXPECT_EQ(result.Report.Flattened, 1U);
  EXPECT_EQ(result.Report.Lost.Count, 3U);
  EXPECT_EQ(result.Report.Lost.Sample, U"日本✓");
  const std::string said = result.Report.Describe();
  EXPECT_NE(said.find("Rodič / Dítě"), std::string::npos) << said;
  EXPECT_NE(said.find("3 znaky"), std::string::npos) << said;
  EXPECT_NE(said.find("U+65E5"), std::string::npos) << said;
}

TEST(TextImport, NotTextIsRefusedWithLineAndColumn) {
  struct TCase {
    std::string Bytes;
    std::string Where;
  };
  const TCase cases[] = {
      {"ab\ncd\xFF", "řádek 2, sloupec 3"},
      {"a\nb\nc\0d"s, "řádek 3, sloupec 2"},
      {"\xC3", "řádek 1, sloupec 1"},
  };
  for (const TCase& c : cases)
    for (const bool markdown : {false, true}) {
      try {
        markdown ? ReadMarkdownImport(c.Bytes, "a.md") : ReadTextImport(c.Bytes, "a.txt");
        ADD_FAILURE() << "accepted " << c.Bytes;
      } catch (const EImportError& e) {
        EXPECT_NE(std::string(e.what()).find(c.Where), std::string::npos) << e.what();
      }
    }
}

}  // namespace
}  // namespace folion
