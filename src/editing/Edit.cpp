#include "Edit.h"

namespace folion {

TEdit Clone(const TEdit& edit) {
  TEdit copy;
  static_cast<TEditFields&>(copy) = edit;
  if (edit.NewGroup) copy.NewGroup = CloneGroup(*edit.NewGroup);
  if (edit.NewPage) copy.NewPage = CloneItem(*edit.NewPage);
  return copy;
}

TEdit CloneReported(const TEdit& edit, const TAppDocument& document) {
  TEdit copy = Clone(edit);
  switch (KindTraits(edit.Kind).Payload) {
    case TEditPayload::epGroup:
      if (!copy.NewGroup) copy.NewGroup = CloneGroup(document.Groups.Get(edit.Group));
      break;
    case TEditPayload::epPage:
      if (!copy.NewPage)
        copy.NewPage = CloneItem(document.Groups.Get(edit.Group).Items.Get(edit.Item));
      break;
    case TEditPayload::epNone:
    case TEditPayload::epOutline:
      break;
  }
  return copy;
}

}  // namespace folion
