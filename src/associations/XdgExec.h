#pragma once

#include <QString>
#include <QStringList>

namespace folion {

// Command lines in the two notations. A Windows-style command line ("P" "%1")
// becomes a desktop entry Exec value (quoted per the Desktop Entry rules, %1 as
// %f) and back.
QString ExecFromCommand(const QString& command);
QString CommandFromExec(const QString& exec);
// The arguments of an Exec value, unquoted; empty for a malformed value.
QStringList SplitExec(const QString& exec);

}  // namespace folion
