// folion-pdf DOC OUT GROUP PAGE: folion-tool's PDF export in a process of its
// own, so that the tool itself does not load Qt GUI at every start. GROUP and
// PAGE as TExportScope counts them (-1: all). Errors on standard error, exit
// status 1; 2 for a wrong command line.
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <string>

#include "AppDocument.h"
#include "ExchangeFiles.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("Použití: folion-pdf DOKUMENT VÝSTUP SKUPINA STRANA\n", stderr);
    return 2;
  }
  try {
    folion::TAppDocument document;
    document.SetFileName(argv[1]);
    document.Load();
    const folion::TExportScope scope{static_cast<std::int32_t>(std::stol(argv[3])),
                                     static_cast<std::int32_t>(std::stol(argv[4]))};
    folion::CheckExportScope(document.Groups, scope);
    // The PDF writer lays text out with the system's fonts: a GUI
    // application without a window, which needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its notes (no runtime folder, say) are not ours to print.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication fonts(argc, argv);
    folion::ExportFile(folion::TExportFormat::Pdf, document.Groups, document.Title, scope, argv[2]);
    return 0;
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fputs(e.what(), stderr);
    std::fputc('\n', stderr);
  }
  return 1;
}
