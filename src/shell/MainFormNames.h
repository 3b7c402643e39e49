#pragma once

// What the main window's units share of names.

#include <QString>
#include <string>

namespace folion {

inline constexpr char kProgramName[] = "Folion";

// FileName and Title hold the path in UTF-8, as the document's file layer
// takes it on every system (on Linux that is also the file system's own
// encoding; on Windows the ANSI code page would lose most names).
inline QString FromFileName(const std::string& fileName) {
  return QString::fromStdString(fileName);
}
inline std::string ToFileName(const QString& path) { return path.toStdString(); }

}  // namespace folion
