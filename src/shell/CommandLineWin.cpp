#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "CommandLine.h"

namespace folion {

// argv holds the command line in the ANSI code page; the wide one has every
// character of a file name.
QStringList ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  QStringList arguments;
  if (wide == nullptr) {
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.append(QString::fromWCharArray(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace folion
