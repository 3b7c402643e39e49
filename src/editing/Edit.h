#pragma once

// One change of a document as a value: what the editor applies, reports to
// its observers, keeps in its history and a journal replays.

#include <cstdint>
#include <memory>
#include <string>

#include "AppDocument.h"
#include "EditKinds.h"
#include "OutlineRules.h"

namespace folion {

// An edit's values; TEdit adds the records an insert brings.
struct TEditFields {
  TEditKind Kind = TEditKind::ekSetPosition;
  std::int32_t Group = -1;
  std::int32_t Item = -1;
  std::int32_t ToGroup = -1;
  std::int32_t ToItem = -1;
  std::int32_t Offset = 0;
  std::int32_t Removed = 0;
  std::string Bytes;
  std::int32_t Value = 0;
  // The record's caret and selection after a text edit (and for
  // ekSetSelection).
  std::int32_t SelStart = 0;
  std::int32_t SelLength = 0;
  // The caret is at SelStart: a selection made backwards. Only the history
  // keeps it; a record stores no direction.
  bool SelBackward = false;
  // The document's position after the edit.
  TPosition Position;
};

struct TEdit : TEditFields {
  // The record an insert brings; null once it is in the document.
  std::unique_ptr<TFLDGroup> NewGroup;
  std::unique_ptr<TFLDItem> NewPage;
};

// A copy of edit that owns copies of its records.
TEdit Clone(const TEdit& edit);
// A reported edit as it replays elsewhere: an insert gets a copy of the
// record it brought from document, where it is when the edit is reported.
TEdit CloneReported(const TEdit& edit, const TAppDocument& document);

}  // namespace folion
