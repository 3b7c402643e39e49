#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SearchFolding.h"
#include "TextBoundary.h"

namespace folion {

// What became of a pattern typed as Unicode.
enum TPatternState : std::uint8_t {
  psReady,       // Bytes holds it
  psNeverFound,  // it holds a character no document can contain (Unstorable)
  psIllFormed,   // it is not valid UTF-8
};

struct TSearchPattern {
  TPatternState State = psReady;
  std::string Bytes;     // the code page's bytes, for TMatcher
  TTextLoss Unstorable;  // with psNeverFound: the characters that no byte holds
};

// A pattern as a document could hold it: composed and brought to the nearest
// forms as typed text is (TextBoundary.h). With diacritics ignored, a letter
// outside the code page then becomes its bare letter ("ñ" n, "ș" s, "ẞ" ss) and
// a combining mark left over is dropped; with case ignored "ẞ" is the code
// page's "ß". Whatever still has no byte can be in no document.
TSearchPattern PrepareSearchPattern(std::string_view utf8, TSearchOptions options);

}  // namespace folion
