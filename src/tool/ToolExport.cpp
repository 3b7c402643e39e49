// The export command of folion-tool; PDF through Qt GUI, on its own or in a helper.
#include "ToolSupport.h"

#if defined(_WIN32)
#include <QGuiApplication>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ExchangeFiles.h"

namespace folion::tool {

namespace {

#if defined(_WIN32)
int ExportPdf(const std::vector<std::string>& args, TExportScope scope, int argc, char** argv) {
  TAppDocument document;
  Load(document, args[0]);
  CheckExportScope(document.Groups, scope);
  // The PDF writer lays text out with the system's fonts: a GUI application
  // without a window.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QGuiApplication fonts(argc, argv);
  ExportFile(TExportFormat::Pdf, document.Groups, document.Title, scope, args[1]);
  return teSuccess;
}
#else
// The helper beside this program (the build) or in its libexec folder (the
// installation).
std::string PdfHelper() {
  std::error_code ignored;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  for (const std::filesystem::path& candidate :
       {self.parent_path() / "folion-pdf",
        self.parent_path().parent_path() / "libexec" / "folion" / "folion-pdf"})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  throw std::runtime_error(
      "Chybí pomocný program folion-pdf (vedle folion-tool nebo v "
      "../libexec/folion/).");
}

// Runs the helper, which reports its own errors; its status is the tool's.
int ExportPdf(const std::vector<std::string>& args, TExportScope scope, int /*argc*/,
              char** /*argv*/) {
  const std::string helper = PdfHelper();
  std::vector<std::string> words = {helper, args[0], args[1], std::to_string(scope.Group),
                                    std::to_string(scope.Page)};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (const int err = ::posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ))
    throw EInOutError::FromErrno(err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw EInOutError::FromErrno(errno);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? teSuccess : teFailure;
}
#endif

}  // namespace

int CommandExport(const std::vector<std::string>& args, TExportFormat format, TExportScope scope,
                  int argc, char** argv) {
  // An export never takes the place of the document it reads.
  if (IsSameFile(args[0], args[1]))
    throw std::runtime_error("Export nemůže přepsat svůj vstup \"" + args[0] + "\".");
  if (format == TExportFormat::Pdf) return ExportPdf(args, scope, argc, argv);
  TAppDocument document;
  Load(document, args[0]);
  ExportTextFile(format, document.Groups, document.Title, scope, args[1]);
  return teSuccess;
}

}  // namespace folion::tool
