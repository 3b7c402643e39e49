#pragma once

#include <QString>
#include <QStringList>

namespace folion {

// What the program's command line asks for, decided before any window or
// display exists: --help and --version must answer on a machine without one.
struct TCommandLine {
  enum TAction { caRun, caHelp, caVersion, caError };
  TAction Action = caRun;
  // The documents named, in order; the window opens the first one.
  QStringList Files;
  // caHelp, caVersion: the text for standard output; caError: the message
  // for standard error.
  QString Text;
};

// Exit status of a command line that never gets to the window.
enum TCommandLineExit : int { ceSuccess = 0, ceFailure = 1, ceUsage = 2 };

// Parses the arguments, the program name first. Qt's own window options
// (-platform, -style, ...) are accepted and left to the application object.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The arguments as the system passed them, decoded: on Windows from the wide
// command line, elsewhere from argv in the locale's encoding.
QStringList ProgramArguments(int argc, char** argv);

// Prints a command line's text where it belongs and returns the exit status.
int AnswerCommandLine(const TCommandLine& line);

}  // namespace folion
