#pragma once

// What the main window's units share of names.

#include <QDir>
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
// Qt's dialogs and URLs give "/" on every system; the document, the recent
// lists, the registry and every message get the system's own separators.
inline std::string ToFileName(const QString& path) {
  return QDir::toNativeSeparators(path).toStdString();
}

}  // namespace folion
