#pragma once

class QLineEdit;

namespace folion {

// Gives the field its clear button when it is first shown. Enabling the
// button looks the icon up in the desktop's icon themes, which costs a start
// more than the whole window's widgets; a field that stays hidden never
// pays it.
void EnableClearButtonWhenShown(QLineEdit& field);

}  // namespace folion
