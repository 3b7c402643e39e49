#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CodePage1250.h"
#include "ExportWriter.h"

namespace folion {

struct TRecordSpec {
  std::string Name;
  std::string Text;
};
struct TGroupSpec {
  TRecordSpec Own;
  std::vector<TRecordSpec> Pages;
};

inline TFLDGroups MakeGroups(const std::vector<TGroupSpec>& specs) {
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

// The same from UTF-8 literals.
inline TFLDGroups MakeGroupsUtf8(std::vector<TGroupSpec> specs) {
  for (TGroupSpec& g : specs) {
    g.Own = {Utf8ToCp1250(g.Own.Name), Utf8ToCp1250(g.Own.Text)};
    for (TRecordSpec& p : g.Pages) p = {Utf8ToCp1250(p.Name), Utf8ToCp1250(p.Text)};
  }
  return MakeGroups(specs);
}

inline std::vector<TGroupSpec> Specs(const TFLDGroups& groups) {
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
inline std::vector<TGroupSpec> Utf8Specs(const TFLDGroups& groups) {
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

inline std::string Export(TExportFormat format, const TFLDGroups& groups, TExportScope scope = {}) {
  TStringSink sink;
  WriteTextExport(format, groups, "Poznámky", scope, sink);
  return sink.Bytes;
}

// Every byte of the code page but NUL and the line breaks, which a name
// cannot hold and a text holds as breaks.
inline std::string EveryCharacter() {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  return all;
}

inline bool operator==(const TRecordSpec& a, const TRecordSpec& b) {
  return a.Name == b.Name && a.Text == b.Text;
}
inline bool operator==(const TGroupSpec& a, const TGroupSpec& b) {
  return a.Own == b.Own && a.Pages == b.Pages;
}
inline void PrintTo(const TGroupSpec& g, std::ostream* os) {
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

inline const std::vector<TRoundTripCase>& RoundTripCases() {
  static const std::vector<TRoundTripCase> cases = {
      {"plain", {{{"Skupina 1", "Text skupiny"}, {{"Strana 1", "Řádek 1\r\nŘádek 2"}}}}},
      {"every character",
       {{{EveryCharacter(), EveryCharacter()}, {{EveryCharacter(), EveryCharacter()}}}}},
      {"empty names and texts", {{{"", ""}, {{"", ""}, {"", "x"}, {"y", ""}}}, {{"", ""}, {}}}},
      {"group without pages", {{{"A", "a"}, {}}, {{"B", "b"}, {{"p", "q"}}}}},
      // The last record is followed by nothing that could tell its end.
      {"last text ends in breaks", {{{"A", "a"}, {{"P", "x\r\n\r\n"}}}}},
      {"lone CR in the last text", {{{"", "r\rb\r\n"}, {}}}},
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

}  // namespace folion
