#include "ClearButton.h"

#include <QEvent>
#include <QLineEdit>

namespace folion {

namespace {

class TClearButtonOnShow final : public QObject {
 public:
  explicit TClearButtonOnShow(QLineEdit& field) : QObject(&field) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* field = static_cast<QLineEdit*>(watched);
      field->removeEventFilter(this);
      field->setClearButtonEnabled(true);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void EnableClearButtonWhenShown(QLineEdit& field) {
  if (field.isVisible()) {
    field.setClearButtonEnabled(true);
    return;
  }
  field.installEventFilter(new TClearButtonOnShow(field));
}

}  // namespace folion
