#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AppDocument.h"

namespace folion::test {

// One group of a test document: names are UTF-8 here, stored as Windows-1250.
struct TGroupRow {
  std::string Name;
  std::vector<std::string> Pages;
  bool Expanded = false;
  std::uint8_t Tag = 0;
};

// Replaces the document's content; the position is set to (group, item).
void FillDocument(TAppDocument& document, const std::vector<TGroupRow>& groups,
                  std::int32_t group = 0, std::int32_t item = -1);
// The document's names, "Group[page,page]" per group, UTF-8.
std::string Outline(const TAppDocument& document);
// Everything the native file holds, field by field, for exact comparisons.
std::string Snapshot(const TAppDocument& document);

}  // namespace folion::test
