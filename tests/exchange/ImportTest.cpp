#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "BinaryFile.h"
#include "ExchangeFiles.h"
#include "ExchangeTestSupport.h"

using namespace std::string_literals;

namespace folion {
namespace {

std::string Fixture(const char* name) { return std::string(FOLION_EXCHANGE_FIXTURES) + "/" + name; }

TEST(OpmlRoundTrip, GivesTheSameNamesTextsAndColours) {
  for (const TRoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.Label);
    TFLDGroups groups = MakeGroups(c.Document);
    for (std::int32_t g = 0; g < groups.Count(); ++g)
      groups.Get(g).Tag = static_cast<std::uint8_t>(g * 97);
    const std::string bytes = Export(TExportFormat::Opml, groups);
    const TImportResult back = ImportBytes(TImportFormat::Opml, bytes, "x.opml");
    std::vector<TGroupSpec> expected = c.Document;
    // XML cannot carry the C0 controls; they go out as U+FFFD, which comes
    // back as "?".
    for (TGroupSpec& g : expected) {
      auto controls = [](std::string& s) {
        for (char& ch : s)
          if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\r' && ch != '\n')
            ch = '?';
      };
      controls(g.Own.Name);
      controls(g.Own.Text);
      for (TRecordSpec& p : g.Pages) {
        controls(p.Name);
        controls(p.Text);
      }
    }
    EXPECT_EQ(Specs(back.Groups), expected) << bytes;
    for (std::int32_t g = 0; g < back.Groups.Count(); ++g)
      EXPECT_EQ(back.Groups.Get(g).Tag, static_cast<std::uint8_t>(g * 97));
  }
}

TEST(OpmlImport, ReadsOtherOutlinersFiles) {
  // As other outliners write it: LF breaks, no colour, a third level.
  const std::string opml =
      "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><head><title>t</title></head><body>\n"
      "<outline text=\"Rodič\" _note=\"a&#10;b\">\n"
      "  <outline text=\"Dítě\"><outline text=\"Vnuk\" _note=\"x\"/></outline>\n"
      "  <outline text=\"Druhé\"/>\n"
      "</outline><outline text=\"Bez stran\"/></body></opml>\n";
  const TImportResult result = ImportBytes(TImportFormat::Opml, opml, "x.opml");
  EXPECT_EQ(Utf8Specs(result.Groups),
            (std::vector<TGroupSpec>{
                {{"Rodič", "a\r\nb"}, {{"Dítě", ""}, {"Dítě / Vnuk", "x"}, {"Druhé", ""}}},
                {{"Bez stran", ""}, {}}}));
  EXPECT_EQ(result.Report.Flattened, 1U);
}

// Files the peers made themselves (see fixtures/make-*.).
TEST(PeerImport, ReadsWhatThePeersWrote) {
  struct TCase {
    const char* File;
    std::vector<TGroupSpec> Expected;
    std::size_t Flattened;
  };
  const TCase cases[] = {
      {"notebook.ctd",
       {{{"Práce", "Úkoly a schůzky – ověřeno"},
         {{"Porada", "Příliš žluťoučký kůň\r\núpěl ďábelské ódy."},
          {"Porada / Zápis", "<b> není značka & nic jiného"}}},
        {{"Doma", ""}, {}}},
       1},
      {"long-text.trln",
       {{{"Poznámky", "Parent text"},
         {{"Práce", "Úkoly a schůzky"},
          {"Práce / Porada", "Příliš žluťoučký kůň\r\núpěl ďábelské ódy."},
          {"Práce / Projekt", "Fáze 1"},
          {"Práce / Projekt / Rozpočet", "Částka: 1 000 Kč\r\n<b> není značka & nic jiného"},
          {"Doma", ""}}}},
       3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const TImportResult result = ImportFile(Fixture(c.File));
    EXPECT_EQ(Utf8Specs(result.Groups), c.Expected);
    EXPECT_EQ(result.Report.Flattened, c.Flattened);
  }
}

// TreeLine's text fields are HTML: what comes in is their plain text.
TEST(PeerImport, TreeLineHtmlBecomesPlainText) {
  struct TCase {
    const char* Html;
    const char* Plain;
  };
  const TCase cases[] = {
      {"a<br />b<br>c<BR/>\nd<br  >e", "a\r\nb\r\nc\r\nd\r\ne"},
      {"<p>a</p>  <DIV>b</div>\nc", "a\r\nb\r\nc"},
      {"<b>tučně</b> a <i class=\"x\">kurzíva</i>", "tučně a kurzíva"},
      {"a < b > c", "a  c"},
      {"1 < 2", "1 < 2"},
      {"<br", "<br"},
      {"&lt;b&gt; &amp; &quot;x&quot; &apos;", "<b> & \"x\" '"},
      {"&#269;&#x10D;a&nbsp;b",
       "čča\xC2\xA0"
       "b"},
      {"&#X10D; &#; &#x; &#0; &#1a; &bogus; &amp", "&#X10D; &#; &#x; &#0; &#1a; &bogus; &amp"},
      // Tags go before entities are read: the letters join again.
      {"&am<b>p;", "&"},
      {"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Html);
    const QJsonObject format{{"formatname", "F"},
                             {"titleline", "{*Name*}"},
                             {"fields", QJsonArray{QJsonObject{{"fieldname", "Name"}},
                                                   QJsonObject{{"fieldname", "Text"}}}}};
    const QJsonObject node{
        {"uid", "1"},
        {"format", "F"},
        {"children", QJsonArray{}},
        {"data", QJsonObject{{"Name", "A &amp; <b>B</b>"}, {"Text", QString::fromUtf8(c.Html)}}}};
    const QJsonObject root{{"formats", QJsonArray{format}},
                           {"nodes", QJsonArray{node}},
                           {"properties", QJsonObject{{"topnodes", QJsonArray{"1"}}}}};
    const TImportResult result = ImportBytes(
        TImportFormat::TreeLine, QJsonDocument(root).toJson().toStdString(), "test.trln");
    ASSERT_EQ(result.Groups.Count(), 1);
    EXPECT_EQ(Cp1250ToUtf8(result.Groups.Get(0).Name), "A & B");
    EXPECT_EQ(Cp1250ToUtf8(result.Groups.Get(0).Text), c.Plain);
  }
}

// A node's title follows its format's title line; the fields it leaves are
// the text.
TEST(PeerImport, TreeLineTitleLineNamesTheRecord) {
  struct TCase {
    const char* TitleLine;
    const char* Name;
    const char* Text;
  };
  const TCase cases[] = {
      {"{*Name*}", "N", "Kind: K\r\nText: T"},
      {"{*Name*} – {*Kind*}!", "N – K!", "T"},
      {"{*Missing*}/{*Name*}", "/N", "Kind: K\r\nText: T"},
      {"bez polí", "N", "Kind: K\r\nText: T"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.TitleLine);
    QJsonArray fields;
    for (const char* name : {"Name", "Kind", "Text"})
      fields.append(QJsonObject{{"fieldname", name}});
    const QJsonObject format{
        {"formatname", "F"}, {"titleline", QString::fromUtf8(c.TitleLine)}, {"fields", fields}};
    const QJsonObject node{{"uid", "1"},
                           {"format", "F"},
                           {"children", QJsonArray{}},
                           {"data", QJsonObject{{"Name", "N"}, {"Kind", "K"}, {"Text", "T"}}}};
    const QJsonObject root{{"formats", QJsonArray{format}},
                           {"nodes", QJsonArray{node}},
                           {"properties", QJsonObject{{"topnodes", QJsonArray{"1"}}}}};
    const TImportResult result = ImportBytes(
        TImportFormat::TreeLine, QJsonDocument(root).toJson().toStdString(), "test.trln");
    ASSERT_EQ(result.Groups.Count(), 1);
    EXPECT_EQ(Cp1250ToUtf8(result.Groups.Get(0).Name), c.Name);
    EXPECT_EQ(Cp1250ToUtf8(result.Groups.Get(0).Text), c.Text);
  }
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string DeepTreeLine(std::size_t depth) {
  QJsonArray nodes;
  for (std::size_t i = 0; i < depth; ++i) {
    QJsonArray children;
    if (i + 1 < depth) children.append(QString::number(i + 1));
    nodes.append(QJsonObject{{"uid", QString::number(i)},
                             {"format", "F"},
                             {"children", children},
                             {"data", QJsonObject{{"Name", "n"}}}});
  }
  const QJsonObject root{{"formats", QJsonArray{}},
                         {"nodes", nodes},
                         {"properties", QJsonObject{{"topnodes", QJsonArray{"0"}}}}};
  return QJsonDocument(root).toJson().toStdString();
}

TEST(ImportErrors, BadInputIsRefusedWithItsPlace) {
  const std::string laughs =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE opml [\n<!ENTITY a \"aaaaaaaaaa\">\n" +
      [] {
        std::string d;
        for (int i = 1; i < 10; ++i)
          d += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"" +
               Repeat("&" + std::string(1, static_cast<char>('a' + i - 1)) + ";", 10) + "\">\n";
        return d;
      }() +
      "]>\n<opml version=\"2.0\"><body><outline text=\"&j;\"/></body></opml>\n";
  const std::string external =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE cherrytree [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
      "<cherrytree><node name=\"&x;\"/></cherrytree>\n";
  struct TCase {
    const char* Label;
    TImportFormat Format;
    std::string Bytes;
    std::string Expected;  // in the message
  };
  const TCase cases[] = {
      {"billion laughs", TImportFormat::Opml, laughs, "řádek 13, sloupec 2"},
      {"billion laughs says why", TImportFormat::Opml, laughs, "DTD"},
      {"external entity", TImportFormat::CherryTree, external, "DTD"},
      {"undeclared entity", TImportFormat::Opml,
       "<opml>\n<body><outline text=\"&x;\"/></body></opml>", "řádek 2"},
      {"malformed XML", TImportFormat::Opml, "<opml>\n<body>\n  <outline text=\"a\">\n</body>",
       "řádek 4, sloupec 7"},
      {"XML nesting", TImportFormat::Opml,
       "<opml><body>" + Repeat("<outline text=\"x\">", 1'000'000), "Příliš hluboké vnoření"},
      {"CherryTree nesting", TImportFormat::CherryTree,
       "<cherrytree>" + Repeat("<node name=\"x\">", 1'000'000), "Příliš hluboké vnoření"},
      {"JSON nesting", TImportFormat::TreeLine, Repeat("[", 1'000'000), "vnoření"},
      {"TreeLine nesting through children", TImportFormat::TreeLine, DeepTreeLine(300),
       "Příliš hluboké vnoření"},
      {"huge attribute", TImportFormat::Opml,
       "<opml><body><outline text=\"" + std::string(kMaxImportValue + 1, 'a') +
           "\"/></body></opml>",
       "příliš dlouhá"},
      {"wrong root", TImportFormat::Opml, "<?xml version=\"1.0\"?>\n<html><body/></html>",
       "kořenový prvek je „html“"},
      {"CherryTree wrong root", TImportFormat::CherryTree, "<opml/>", "není sešit CherryTree"},
      {"JSON called OPML", TImportFormat::Opml, "{\"nodes\": []}", "není dokument XML"},
      {"XML called TreeLine", TImportFormat::TreeLine, "<opml/>", "řádek 1, sloupec 2"},
      {"JSON that is not TreeLine's", TImportFormat::TreeLine, "{\"groups\": []}",
       "není soubor TreeLine"},
      {"malformed JSON", TImportFormat::TreeLine, "{\n  \"nodes\": [,]\n}", "řádek 2"},
      {"TreeLine cycle", TImportFormat::TreeLine,
       R"({"formats":[],"properties":{"topnodes":["a"]},"nodes":[)"
       R"({"uid":"a","children":["b"],"data":{}},{"uid":"b","children":["a"],"data":{}}]})",
       "cyklus"},
      {"TreeLine missing child", TImportFormat::TreeLine,
       R"({"formats":[],"properties":{"topnodes":["a"]},"nodes":[]})", "chybí"},
      {"document called Markdown", TImportFormat::Markdown, "FLD\x01\0\0\0\xFF"s,
       "řádek 1, sloupec 5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      ImportBytes(c.Format, c.Bytes, "vstup");
      ADD_FAILURE() << "accepted";
    } catch (const EImportError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Soubor \"vstup\"", 0), 0U) << message;
      EXPECT_NE(message.find(c.Expected), std::string::npos) << message;
    }
  }
}

TEST(ImportErrors, UnknownExtensionAndMissingFile) {
  EXPECT_THROW(ImportFile(Fixture("notebook.ctd") + ".fld"), EImportError);
  EXPECT_THROW(ImportFile(Fixture("missing.opml")), EInOutError);
}

}  // namespace
}  // namespace folion
