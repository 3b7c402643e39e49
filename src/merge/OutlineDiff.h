#pragma once

#include <string>

#include "FLDocumentObjects.h"

namespace folion {

// A readable difference of two outlines, in UTF-8, records paired as the
// merge pairs them (docs/merge.md). Walks the later outline in order: each
// group or page added, renamed, moved or recoloured is a line of its own,
// each changed text follows as "@@ path, řádek N @@" and the removed ("-")
// and added ("+") lines; the records removed come last. Empty when the
// outlines hold the same names, colours and texts in the same places.
std::string DescribeDifference(const TFLDGroups& earlier, const TFLDGroups& later);

}  // namespace folion
