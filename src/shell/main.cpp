#include <memory>

#include "Application.h"
#include "MainForm.h"
#include "PortableMode.h"
#include "ProgramIcons.h"
#include "QtPrompts.h"
#include "Translations.h"

int main(int argc, char** argv) {
  folion::TApplication app(argc, argv);
  folion::TApplication::setWindowIcon(folion::ProgramIcon(folion::piApplication));
  folion::InstallQtTranslations(app);
  folion::TMainFormOptions options;
  options.Arguments = folion::TApplication::arguments().mid(1);
  options.Portable = folion::PortableMode().Active;
  folion::TMainForm window(std::make_unique<folion::TQtPrompts>(), std::move(options));
  window.show();
  return folion::TApplication::exec();
}
