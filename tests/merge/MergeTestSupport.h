#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "AppDocument.h"
#include "FLDocumentObjects.h"

namespace folion::test {

struct PageSpec {
  std::string name;
  std::string text{};
};

struct GroupSpec {
  std::string name;
  std::vector<PageSpec> pages{};
  std::string text{};
  std::uint8_t tag = 0;
};

using OutlineSpec = std::vector<GroupSpec>;

// Lines joined with CR LF, each line ended.
std::string Lines(std::initializer_list<const char*> lines);

void Fill(TFLDGroups& groups, const OutlineSpec& spec);
void Fill(TAppDocument& document, const OutlineSpec& spec);
// One line per record, for readable comparisons: "G name #tag: text",
// "  P name: text", line breaks shown as "|".
std::string Show(const TFLDGroups& groups);

}  // namespace folion::test
