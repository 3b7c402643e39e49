#pragma once

// What the units of the editing layer share; not part of its interface.

#include <exception>

#include "DocumentEditor.h"

namespace folion::editing_internal {

struct TRecordRef {
  std::string& Name;
  std::string& Text;
  std::int32_t& SelStart;
  std::int32_t& SelLength;
};

inline TRecordRef RecordAt(TAppDocument& document, TPosition position) {
  TFLDGroup& group = document.Groups.Get(position.Group);
  if (position.Item == -1) return {group.Name, group.Text, group.SelStart, group.SelLength};
  TFLDItem& page = group.Items.Get(position.Item);
  return {page.Name, page.Text, page.SelStart, page.SelLength};
}

inline void CheckIndex(std::int32_t index, std::int32_t last) {
  if (index < 0 || index > last) throw EListError(index);
}

inline std::int32_t Pages(const TAppDocument& document, std::int32_t group) {
  return document.Groups.Get(group).Items.Count();
}

}  // namespace folion::editing_internal

namespace folion {

// Every public entry point holds one: observers hear Settled when the
// outermost returns normally with no step open.
class TDocumentEditor::TCall final {
 public:
  explicit TCall(TDocumentEditor& editor)
      : editor_(editor), exceptions_(std::uncaught_exceptions()) {
    ++editor_.calls_;
  }
  ~TCall() noexcept(false) {
    if (--editor_.calls_ == 0 && editor_.depth_ == 0 && std::uncaught_exceptions() == exceptions_) {
      editor_.Notify([](TEditObserver& observer) { observer.Settled(); });
    }
  }
  TCall(const TCall&) = delete;
  TCall& operator=(const TCall&) = delete;

 private:
  TDocumentEditor& editor_;
  int exceptions_;
};

}  // namespace folion
