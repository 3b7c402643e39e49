#include <memory>

#include "Application.h"
#include "CommandLine.h"
#include "MainForm.h"
#include "PortableMode.h"
#include "ProgramIcons.h"
#include "QtPrompts.h"
#include "Translations.h"

int main(int argc, char** argv) {
  // Before the application object: --help and --version need no display.
  const folion::TCommandLine line = folion::ParseCommandLine(folion::ProgramArguments(argc, argv));
  if (line.Action != folion::TCommandLine::caRun) return folion::AnswerCommandLine(line);

  folion::TApplication app(argc, argv);
  folion::TApplication::setWindowIcon(folion::ProgramIcon(folion::piApplication));
  folion::InstallQtTranslations(app);
  folion::TMainFormOptions options;
  options.Arguments = line.Files;
  options.Portable = folion::PortableMode().Active;
  folion::TMainForm window(std::make_unique<folion::TQtPrompts>(), std::move(options));
  window.show();
  return folion::TApplication::exec();
}
