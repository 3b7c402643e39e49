#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "JsonSyntax.h"

// folion-tool's strict JSON check reads whatever a user hands to import: it
// must end on every input, name a place inside the text, and say the same
// of the same input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string fault = folion::JsonSyntaxFault(text);
  if (fault != folion::JsonSyntaxFault(std::string(text))) std::abort();
  if (fault.empty()) return 0;
  if (fault.rfind("řádek ", 0) != 0) std::abort();
  const folion::TTextPlace end = folion::PlaceOf(text, size);
  std::size_t line = 0;
  std::size_t column = 0;
  if (std::sscanf(fault.c_str(), "řádek %zu, sloupec %zu:", &line, &column) != 2) std::abort();
  if (line < 1 || line > end.Line || column < 1 || (line == end.Line && column > end.Column))
    std::abort();
  return 0;
}
