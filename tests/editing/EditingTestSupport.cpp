/*
 * Builds small documents for tests and turns documents back into strings that can be compared.
 * FillDocument replaces the groups and pages and sets the current position; Outline and Snapshot
 * then read the same lists in order. Outline converts names back to UTF-8 so that expectations can
 * be written as literals, while Snapshot keeps the stored bytes and suits comparing one state of a
 * document with another.
 */
#include "EditingTestSupport.h"

#include "CodePage1250.h"

namespace folion::test {

void FillDocument(TAppDocument& document, const std::vector<TGroupRow>& groups, std::int32_t group,
                  std::int32_t item) {
  document.Groups.Clear();
  for (const TGroupRow& row : groups) {
    auto g = std::make_unique<TFLDGroup>();
    g->Name = Utf8ToCp1250(row.Name);
    g->Expanded = row.Expanded;
    g->Tag = row.Tag;
    for (const std::string& name : row.Pages) {
      auto page = std::make_unique<TFLDItem>();
      page->Name = Utf8ToCp1250(name);
      g->Items.Add(std::move(page));
    }
    document.Groups.Add(std::move(g));
  }
  // Without rows the group is -1 whatever was passed; the item is stored as given, with no check
  // that such a page exists.
  document.CurrentGroup = groups.empty() ? -1 : group;
  document.CurrentItem = item;
}

std::string Outline(const TAppDocument& document) {
  std::string result;
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    if (g > 0) result += ' ';
    result += Cp1250ToUtf8(group.Name) + "[";
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      if (i > 0) result += ',';
      result += Cp1250ToUtf8(group.Items.Get(i).Name);
    }
    result += "]";
  }
  return result;
}

std::string Snapshot(const TAppDocument& document) {
  std::string s = "@" + std::to_string(document.CurrentGroup) + "," +
                  std::to_string(document.CurrentItem) + "\n";
  // The byte count before the text shows where it ends, even if it holds bars or line breaks:
  // group G1 with text "text of G1" and selection 2,1 gives G1|10:text of G1|2,1.
  auto record = [&s](const std::string& name, const std::string& text, std::int32_t start,
                     std::int32_t length) {
    s += name + "|" + std::to_string(text.size()) + ":" + text + "|" + std::to_string(start) + "," +
         std::to_string(length);
  };
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    s += "G ";
    record(group.Name, group.Text, group.SelStart, group.SelLength);
    s += " tag " + std::to_string(group.Tag) + (group.Expanded ? " open\n" : " shut\n");
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& page = group.Items.Get(i);
      s += "  P ";
      record(page.Name, page.Text, page.SelStart, page.SelLength);
      s += "\n";
    }
  }
  return s;
}

}  // namespace folion::test
