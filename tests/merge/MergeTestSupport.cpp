#include "MergeTestSupport.h"

#include <memory>

namespace folion::test {

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) (text += line) += "\r\n";
  return text;
}

void Fill(TFLDGroups& groups, const OutlineSpec& spec) {
  groups.Clear();
  for (const GroupSpec& g : spec) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = g.name;
    group->Text = g.text;
    group->Tag = g.tag;
    for (const PageSpec& p : g.pages) {
      auto page = std::make_unique<TFLDItem>();
      page->Name = p.name;
      page->Text = p.text;
      group->Items.Add(std::move(page));
    }
    groups.Add(std::move(group));
  }
}

void Fill(TAppDocument& document, const OutlineSpec& spec) {
  Fill(document.Groups, spec);
  document.CurrentGroup = spec.empty() ? -1 : 0;
  document.CurrentItem = -1;
}

namespace {

std::string Flat(const std::string& text) {
  std::string flat;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      flat += '|';
      ++i;
    } else {
      flat += text[i];
    }
  }
  return flat;
}

}  // namespace

std::string Show(const TFLDGroups& groups) {
  std::string out;
  for (std::int32_t g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    out += "G " + group.Name + " #" + std::to_string(group.Tag) + ": " + Flat(group.Text) + "\n";
    for (std::int32_t i = 0; i < group.Items.Count(); ++i)
      out += "  P " + group.Items.Get(i).Name + ": " + Flat(group.Items.Get(i).Text) + "\n";
  }
  return out;
}

}  // namespace folion::test
