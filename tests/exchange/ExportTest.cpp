#include <gtest/gtest.h>

using namespace std::string_literals;

#include <string>
#include <vector>

#include "CodePage1250.h"
#include "ExportWriter.h"
#include "TextImport.h"

namespace folion {
namespace {

struct TRecordSpec {
  std::string Name;
  std::string Text;
};
struct TGroupSpec {
  TRecordSpec Own;
  std::vector<TRecordSpec> Pages;
};

TFLDGroups MakeGroups(const std::vector<TGroupSpec>& specs) {
  TFLDGroups groups;
  for (const TGroupSpec& spec : specs) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = spec.Own.Name;
    group->Text = spec.Own.Text;
    for (const TRecordSpec& page : spec.Pages) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = page.Name;
      item->Text = page.Text;
      group->Items.Add(std::move(item));
    }
    groups.Add(std::move(group));
  }
  return groups;
}

std::vector<TGroupSpec> Specs(const TFLDGroups& groups) {
  std::vector<TGroupSpec> specs;
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    TGroupSpec spec{{group.Name, group.Text}, {}};
    for (std::int32_t i = 0; i < group.Items.Count(); ++i)
      spec.Pages.push_back({group.Items.Get(i).Name, group.Items.Get(i).Text});
    specs.push_back(spec);
  }
  return specs;
}

// The same in UTF-8, to compare with literals.
std::vector<TGroupSpec> Utf8Specs(const TFLDGroups& groups) {
  std::vector<TGroupSpec> specs = Specs(groups);
  for (TGroupSpec& g : specs) {
    g.Own = {Cp1250ToUtf8(g.Own.Name), Cp1250ToUtf8(g.Own.Text)};
    for (TRecordSpec& p : g.Pages) p = {Cp1250ToUtf8(p.Name), Cp1250ToUtf8(p.Text)};
  }
  return specs;
}

class TStringSink final : public TExportSink {
 public:
  void Write(std::string_view bytes) override { Bytes += bytes; }
  std::string Bytes;
};

std::string Export(TExportFormat format, const TFLDGroups& groups, TExportScope scope = {}) {
  TStringSink sink;
  WriteTextExport(format, groups, "Poznámky", scope, sink);
  return sink.Bytes;
}

// Every byte of the code page but NUL and the line breaks, which a name
// cannot hold and a text holds as breaks.
std::string EveryCharacter() {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  return all;
}

bool operator==(const TRecordSpec& a, const TRecordSpec& b) {
  return a.Name == b.Name && a.Text == b.Text;
}
bool operator==(const TGroupSpec& a, const TGroupSpec& b) {
  return a.Own == b.Own && a.Pages == b.Pages;
}
void PrintTo(const TGroupSpec& g, std::ostream* os) {
  *os << "[" << ::testing::PrintToString(g.Own.Name) << ": "
      << ::testing::PrintToString(g.Own.Text);
  for (const TRecordSpec& p : g.Pages)
    *os << " | " << ::testing::PrintToString(p.Name) << ": " << ::testing::PrintToString(p.Text);
  *os << "]";
}

struct TRoundTripCase {
  const char* Label;
  std::vector<TGroupSpec> Document;
};

const std::vector<TRoundTripCase>& RoundTripCases() {
  static const std::vector<TRoundTripCase> cases = {
      {"plain", {{{"Skupina 1", "Text skupiny"}, {{"Strana 1", "Řádek 1\r\nŘádek 2"}}}}},
      {"every character",
       {{{EveryCharacter(), EveryCharacter()}, {{EveryCharacter(), EveryCharacter()}}}}},
      {"empty names and texts", {{{"", ""}, {{"", ""}, {"", "x"}, {"y", ""}}}, {{"", ""}, {}}}},
      {"group without pages", {{{"A", "a"}, {}}, {{"B", "b"}, {{"p", "q"}}}}},
      {"breaks",
       {{{"G", "CR LF\r\nLF\nCR\rend"},
         {{"only CR LF", "\r\n"},
          {"two", "\r\n\r\n"},
          {"leading", "\r\nx"},
          {"leading two", "\r\n\r\nx"},
          {"trailing", "x\r\n"},
          {"trailing two", "x\r\n\r\n"},
          {"middle blank", "a\r\n\r\nb"},
          {"lone LF", "\n"},
          {"lone CR at end", "x\r"},
          {"CR before CR LF", "x\r\r\ny"}}}}},
      {"markdown-active",
       {{{"# not a heading #", "*a* _b_ `c` [d](e) <b>f</b> &amp; \\g"},
         {{"1. list", "1. one\r\n- two\r\n+ three\r\n> quote"},
          {"  indented  ", "    code\r\n\tTab\r\nend  \r\n  "},
          {"===", "===\r\n---\r\n***\r\n___"},
          {"-", "text\r\n===\r\nmore\r\n-"},
          {"\\escape", "\\\r\na\\\r\n<br>\r\n&#32;\r\n&nbsp;"},
          {"html", "<div>\r\n</div>\r\n<!-- x -->"},
          {"heading after lone break", "a\n# b\n===\n  c"}}}}},
  };
  return cases;
}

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
    EXPECT_EQ(back.Report.LostCharacters, 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TTextRoundTrip,
                         ::testing::Values(TExportFormat::Text, TExportFormat::Markdown),
                         [](const auto& info) {
                           return std::string(ExportFormatName(info.param));
                         });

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
  EXPECT_EQ(result.Report.LostCharacters, 3U);
  EXPECT_EQ(result.Report.LostSample, U"日本✓");
  const std::string said = result.Report.Describe();
  EXPECT_NE(said.find("Rodič / Dítě"), std::string::npos) << said;
  EXPECT_NE(said.find("3×"), std::string::npos) << said;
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
