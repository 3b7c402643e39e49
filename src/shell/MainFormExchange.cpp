// The main window's export and import.
#include <QStatusBar>
#include <algorithm>
#include <iterator>

#include "DocumentEditor.h"
#include "ExchangeFiles.h"
#include "FileNameParts.h"
#include "MainForm.h"
#include "MainFormNames.h"
#include "OutlineEditor.h"

namespace folion {

namespace {

constexpr TExportFormat kDialogFormats[] = {TExportFormat::Text, TExportFormat::Markdown,
                                            TExportFormat::Html, TExportFormat::Opml,
                                            TExportFormat::Pdf};

}  // namespace

void TMainForm::FileExport() {
  outline_->CommitText();
  const std::int32_t group = document_.CurrentGroup;
  const bool hasGroup = group >= 0 && group < document_.Groups.Count();
  const bool hasPage = hasGroup && document_.CurrentItem >= 0;
  const std::optional<int> choice = prompts_->ChooseExportScope(this, hasPage    ? 2
                                                                      : hasGroup ? 1
                                                                                 : 0);
  if (!choice) return;
  TExportScope scope;
  if (*choice >= 1) scope.Group = group;
  if (*choice >= 2) scope.Page = document_.CurrentItem;

  const std::size_t filter = static_cast<std::size_t>(
      std::clamp(exportDlg_.FilterIndex, 1, static_cast<int>(std::size(kDialogFormats))) - 1);
  const QString suggested =
      FromFileName(document_.Title + "." + std::string(ExportFormatName(kDialogFormats[filter])));
  const std::optional<QString> path = prompts_->ExportFileName(this, exportDlg_, suggested);
  if (!path) return;
  const std::string fileName = ToFileName(*path);
  // The name's extension, else the filter chosen.
  const std::size_t chosen = static_cast<std::size_t>(
      std::clamp(exportDlg_.FilterIndex, 1, static_cast<int>(std::size(kDialogFormats))) - 1);
  const TExportFormat format = ExportFormatOfFile(fileName).value_or(kDialogFormats[chosen]);
  // An export never takes the place of the document it was made from.
  if (document_.Named && IsSameFile(fileName, document_.FileName))
    throw EExportScopeError("Export nemůže přepsat otevřený dokument \"" + document_.FileName +
                            "\"; zvolte jiné jméno.");
  ExportFile(format, document_.Groups, document_.Title, scope, fileName);
  exportDlg_.InitialDir = FromFileName(DialogFolder(FolderPart(fileName)));
  statusBar()->showMessage(
      QStringLiteral("Exportováno do souboru \"%1\".").arg(FromFileName(fileName)));
}

void TMainForm::FileImport() {
  if (AskSaveChanges(document_.FileName) == TSaveAnswer::Cancel) return;
  const std::optional<QString> path = prompts_->ImportFileName(this, importDlg_);
  if (!path) return;
  const std::string fileName = ToFileName(*path);
  // Read whole before anything changes: bad input leaves the window as it was.
  TImportResult imported = ImportFile(fileName);
  importDlg_.InitialDir = FromFileName(DialogFolder(FolderPart(fileName)));

  const TJournalPause pause(JournalOfSession());
  editing_.Reset([&](TAppDocument& document) {
    document.Groups = std::move(imported.Groups);
    if (document.Groups.Count() == 0) {
      document.New();
    } else {
      document.CurrentGroup = 0;
      document.CurrentItem = -1;
    }
    document.SetFileName(NewDocumentName());
  });
  outline_->RefreshView();
  editing_.MarkSaved(false);
  // Not in any Folion file yet: closing asks to save it.
  editing_.MarkUnsaved();
  UpdateCaption();
  if (session_) session_->Imported(fileName);
  const std::string said = imported.Report.Describe();
  statusBar()->showMessage(
      QStringLiteral("Importováno ze souboru \"%1\".").arg(FromFileName(fileName)) +
      (said.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(said)));
}

}  // namespace folion
