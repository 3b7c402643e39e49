#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SearchFolding.h"
#include "TextSearch.h"

// The matcher's block scans against a plain comparison through the same
// fold table: every start, every way of scanning, both directions. The
// input's first byte chooses the options and the pattern's length; the
// pattern comes next, the text after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const folion::TSearchOptions options{(data[0] & 1) != 0, (data[0] & 2) != 0};
  const std::size_t length = std::min<std::size_t>(data[0] >> 2, size - 1);
  const std::string_view pattern(reinterpret_cast<const char*>(data) + 1, length);
  // Every start is tried, so the text is kept short enough for that.
  const std::string_view text(reinterpret_cast<const char*>(data) + 1 + length,
                              std::min<std::size_t>(size - 1 - length, 2048));
  const folion::TFoldTable& fold = folion::FoldTable(options);
  const folion::TMatcher matcher(pattern, options);

  const auto matchesAt = [&](std::size_t i) {
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t j = 0; j < length; ++j)
      if (fold[static_cast<std::uint8_t>(text[i + j])] !=
          fold[static_cast<std::uint8_t>(pattern[j])])
        return false;
    return true;
  };
  for (const unsigned width : {32u, 16u, 0u}) {
    folion::SetSearchVectorLimit(width);
    std::size_t expected = folion::TMatcher::npos;
    // From the end backwards, so that each start knows the next hit.
    for (std::size_t from = text.size() + 1; from-- > 0;) {
      if (matchesAt(from)) expected = from;
      if (matcher.Find(text, from) != expected) std::abort();
    }
  }
  folion::SetSearchVectorLimit(32);
  std::size_t last = folion::TMatcher::npos;
  for (std::size_t before = 0; before <= text.size(); ++before) {
    if (matcher.FindLast(text, before) != last) std::abort();
    if (matchesAt(before)) last = before;
  }
  return 0;
}
