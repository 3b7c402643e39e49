#pragma once

#include <QIcon>
#include <QString>

namespace folion {

// A toolbar picture from the program's resources (":/toolbar/<name>.svg"),
// rendered at 16 px and its multiples so that it stays crisp when scaled.
QIcon ToolbarIcon(const QString& name);

}  // namespace folion
