#include "FLDocumentObjects.h"

namespace folion {

EListError::EListError(std::int32_t index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")") {}

std::unique_ptr<TFLDItem> CloneItem(const TFLDItem& item) {
  return std::make_unique<TFLDItem>(item);
}

std::unique_ptr<TFLDGroup> CloneGroup(const TFLDGroup& group) {
  auto copy = std::make_unique<TFLDGroup>();
  copy->Name = group.Name;
  copy->Expanded = group.Expanded;
  copy->Tag = group.Tag;
  copy->Text = group.Text;
  copy->SelStart = group.SelStart;
  copy->SelLength = group.SelLength;
  copy->Items.AddCopiesOf(group.Items);
  return copy;
}

}  // namespace folion
