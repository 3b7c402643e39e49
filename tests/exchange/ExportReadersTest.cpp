#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "ExchangeFiles.h"
#include "ExchangeTestSupport.h"

// What other programs (html5lib, cmark, poppler's tools) see of the exported
// files, and the PDF's pages.
namespace folion {
namespace {

// --- What readers of the exported files see ------------------------------

struct TProgramOutput {
  int Status = -1;
  std::string Out;
  std::string Err;
};

TProgramOutput RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  TProgramOutput result;
  if (!process.waitForStarted(20000)) {
    result.Err = "not started: " + program.toStdString();
    return result;
  }
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(5000);
    result.Err = "timed out";
    return result;
  }
  result.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Out = process.readAllStandardOutput().toStdString();
  result.Err = process.readAllStandardError().toStdString();
  return result;
}

// The records as a reader sees them: [level, UTF-8 text], texts with LF.
using TSeen = std::vector<std::pair<int, std::string>>;

std::string Shown(std::string_view stored) {
  std::string text = Cp1250ToUtf8(stored);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TSeen Expected(const TFLDGroups& groups) {
  TSeen seen;
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    seen.emplace_back(1, Shown(group.Name));
    if (!group.Text.empty()) seen.emplace_back(0, Shown(group.Text));
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      seen.emplace_back(2, Shown(group.Items.Get(i).Name));
      if (!group.Items.Get(i).Text.empty()) seen.emplace_back(0, Shown(group.Items.Get(i).Text));
    }
  }
  return seen;
}

TSeen ParseSeen(const std::string& lines) {
  TSeen seen;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const QJsonArray entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).array();
    seen.emplace_back(entry.at(0).toInt(), entry.at(1).toString().toStdString());
  }
  return seen;
}

// Printable characters, so that what is seen is what was typed; UTF-8.
std::string Printable() {
  std::string all;
  for (int b = 0x20; b < 256; ++b) {
    const char32_t c = Cp1250ToUnicode(static_cast<std::uint8_t>(b));
    if (c != 0x7F && !(c >= 0x80 && c < 0xA0)) all += static_cast<char>(b);
  }
  return Cp1250ToUtf8(all);
}

TFLDGroups ReaderDocument() {
  return MakeGroupsUtf8({
      {{"Skupina – žluťoučký kůň", "Příliš žluťoučký kůň\r\núpěl ďábelské ódy.\r\n\r\nKonec"},
       {{"*Markdown* # <b>", "# nadpis\r\n1. seznam\r\n    odsazeno\r\n<b>tučně</b> & \\ `kód`"},
        {Printable(), Printable()},
        {"", ""},
        {"Prázdné řádky", "\r\nprvní prázdný\r\n\r\n\r\nposlední prázdný\r\n"}}},
      {{"Druhá skupina", ""}, {}},
  });
}

TEST(ExportReaders, HtmlIsValidAndShowsTheText) {
  const QTemporaryDir dir;
  const TFLDGroups groups = []() {
    TFLDGroups g = ReaderDocument();
    g.Get(0).Tag = 2;
    // Lone CR and LF are breaks too, in HTML's text as anywhere.
    auto lone = std::make_unique<TFLDItem>();
    lone->Name = Utf8ToCp1250("Osamocené konce");
    lone->Text = "a\rb\nc\r\n\rd\r\r\ne\r";
    g.Get(0).Items.Add(std::move(lone));
    return g;
  }();
  const std::string file = dir.filePath("a.html").toStdString();
  ExportFile(TExportFormat::Html, groups, "Poznámky", {}, file);
  const TProgramOutput seen = RunProgram(
      "/usr/bin/python3", {FOLION_EXCHANGE_VISIBLE, "html", QString::fromStdString(file)});
  ASSERT_EQ(seen.Status, 0) << seen.Err;
  TSeen expected = Expected(groups);
  expected.insert(expected.begin(), {-1, "cs"});
  EXPECT_EQ(ParseSeen(seen.Out), expected);
  std::ifstream in(file);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find(std::string("background:") + std::string(TagColour(2))), std::string::npos);
  for (const char* outside : {"<script", "src=", "<link", "http:", "https:"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

TEST(ExportReaders, MarkdownRendersAsTyped) {
  const QTemporaryDir dir;
  const TFLDGroups groups = ReaderDocument();
  const std::string file = dir.filePath("a.md").toStdString();
  ExportFile(TExportFormat::Markdown, groups, "Poznámky", {}, file);
  const TProgramOutput seen = RunProgram(
      "/usr/bin/python3", {FOLION_EXCHANGE_VISIBLE, "markdown", QString::fromStdString(file)});
  ASSERT_EQ(seen.Status, 0) << seen.Err;
  EXPECT_EQ(ParseSeen(seen.Out), Expected(groups));
}

TEST(ExportReaders, PdfTextComesBackOutWithItsDiacritics) {
  const QTemporaryDir dir;
  const TFLDGroups groups = MakeGroupsUtf8({
      {{"Skupina – žluťoučký kůň", "Příliš žluťoučký kůň úpěl ďábelské ódy.\r\nŘŠČŽÝÁÍÉŮÚĎŤŇ"},
       {{"Strana 1", "€ „uvozovky“ ‚jednoduché‘ … ×÷"}, {"Strana 2", "ĺľŕôäő ű"}}},
  });
  const std::string file = dir.filePath("a.pdf").toStdString();
  ExportFile(TExportFormat::Pdf, groups, "Poznámky", {}, file);
  const TProgramOutput text = RunProgram("pdftotext", {QString::fromStdString(file), "-"});
  ASSERT_EQ(text.Status, 0) << text.Err;
  // Every non-empty line, the page numbers and form feeds aside.
  std::vector<std::string> lines;
  std::istringstream in(text.Out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() == '\f') line.erase(0, 1);
    if (line.empty() || line.find_first_not_of("0123456789") == std::string::npos) continue;
    lines.push_back(line);
  }
  const std::vector<std::string> expected = {"Poznámky",
                                             "Skupina – žluťoučký kůň",
                                             "Příliš žluťoučký kůň úpěl ďábelské ódy.",
                                             "ŘŠČŽÝÁÍÉŮÚĎŤŇ",
                                             "Strana 1",
                                             "€ „uvozovky“ ‚jednoduché‘ … ×÷",
                                             "Strana 2",
                                             "ĺľŕôäő ű"};
  EXPECT_EQ(lines, expected) << text.Out;
  const TProgramOutput fonts = RunProgram("pdffonts", {QString::fromStdString(file)});
  ASSERT_EQ(fonts.Status, 0) << fonts.Err;
  // Below the two header lines, every font is embedded ("emb" column yes).
  std::istringstream fontLines(fonts.Out);
  std::string line;
  int listed = 0;
  for (int skip = 0; skip < 2 && std::getline(fontLines, line); ++skip) {
  }
  while (std::getline(fontLines, line)) {
    ++listed;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  EXPECT_GT(listed, 0);
}

TEST(ExportReaders, PdfPagesAreNumbered) {
  const QTemporaryDir dir;
  std::string longText;
  for (int i = 1; i <= 200; ++i) longText += "Řádek " + std::to_string(i) + "\r\n";
  const TFLDGroups groups = MakeGroups({{{"G", Utf8ToCp1250(longText)}, {}}});
  const std::string file = dir.filePath("long.pdf").toStdString();
  ExportFile(TExportFormat::Pdf, groups, "Dlouhý", {}, file);
  const TProgramOutput info = RunProgram("pdfinfo", {QString::fromStdString(file)});
  ASSERT_EQ(info.Status, 0) << info.Err;
  EXPECT_NE(info.Out.find("A4"), std::string::npos) << info.Out;
  const std::size_t at = info.Out.find("Pages:");
  ASSERT_NE(at, std::string::npos);
  const int pages = std::stoi(info.Out.substr(at + 6));
  EXPECT_GE(pages, 3);
  // The last page carries its number, and every line is there once, in order.
  const TProgramOutput last =
      RunProgram("pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages),
                               QString::fromStdString(file), "-"});
  EXPECT_NE(last.Out.find(std::to_string(pages)), std::string::npos);
  const TProgramOutput all = RunProgram("pdftotext", {QString::fromStdString(file), "-"});
  std::size_t from = 0;
  for (int i = 1; i <= 200; ++i) {
    const std::size_t found = all.Out.find("Řádek " + std::to_string(i) + "\n", from);
    ASSERT_NE(found, std::string::npos) << i;
    from = found;
  }
}

TEST(Export, FailedExportLeavesThePreviousFile) {
  const QTemporaryDir dir;
  const std::string file = dir.filePath("a.txt").toStdString();
  {
    std::ofstream out(file);
    out << "before";
  }
  const TFLDGroups groups = MakeGroups({{{"A", "a"}, {}}});
  EXPECT_THROW(ExportFile(TExportFormat::Text, groups, "t", {3, -1}, file), EExportScopeError);
  std::ifstream in(file);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "before");
}

}  // namespace
}  // namespace folion

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
