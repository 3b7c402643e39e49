// The main window's file commands: new, open, save, save as, quit and the
// ways a file is opened besides the dialog.
#include <QLabel>
#include <optional>

#include "Application.h"
#include "DiskSync.h"
#include "DocumentEditor.h"
#include "ErrorDisplay.h"
#include "FileNameParts.h"
#include "MainForm.h"
#include "MainFormNames.h"
#include "OutlineEditor.h"
#include "RecentFiles.h"

namespace folion {

namespace {

// Puts FileName and Title back unless the operation that renamed the
// document completed, so a failed Load or Save leaves the old names.
class TFileNameRollback final {
 public:
  explicit TFileNameRollback(TDocument& document)
      : document_(document), fileName_(document.FileName), title_(document.Title) {}
  ~TFileNameRollback() {
    if (!armed_) return;
    document_.FileName = std::move(fileName_);
    document_.Title = std::move(title_);
  }
  TFileNameRollback(const TFileNameRollback&) = delete;
  TFileNameRollback& operator=(const TFileNameRollback&) = delete;

  void Dismiss() { armed_ = false; }

 private:
  TDocument& document_;
  std::string fileName_;
  std::string title_;
  bool armed_ = true;
};

void LoadAs(TDocumentEditor& editing, const std::string& fileName) {
  editing.Reset([&](TAppDocument& document) {
    TFileNameRollback rollback(document);
    document.SetFileName(fileName);
    document.Load();
    rollback.Dismiss();
  });
}

void SaveAs(TAppDocument& document, const std::string& fileName) {
  TFileNameRollback rollback(document);
  document.SetFileName(fileName);
  document.Save();
  rollback.Dismiss();
}

}  // namespace

void TMainForm::NewDocument() {
  // What the old document's journal must not record: it goes at Created.
  const TJournalPause pause(JournalOfSession());
  editing_.Reset([](TAppDocument& document) {
    document.SetFileName(NewDocumentName());
    document.New();
  });
  readOnly_ = false;
  lostCharactersNote_->hide();
  UpdateCaption();
  outline_->RefreshView();
  editing_.MarkSaved(false);
  if (session_) session_->Created();
  if (sync_) sync_->Follow();
}

bool TMainForm::OpenDocument(const QString& path, bool listInRecentFiles) {
  const std::string fileName = ToFileName(path);
  bool readOnly = false;
  if (session_ && session_->HeldElsewhere(fileName)) {
    const QString text = QStringLiteral("Dokument je už otevřen v jiném okně Folion.\n\n") + path;
    const std::optional<int> answer = prompts_->AskChoice(
        this, QString::fromLatin1(kProgramName), text,
        {QStringLiteral("Jen pro čtení"), QStringLiteral("Přesto"), QStringLiteral("Zrušit")});
    if (!answer || *answer > 1) return false;
    readOnly = *answer == 0;
  }
  // Until Loaded ends the old document's journal, it records nothing of the
  // new one; a load that fails leaves both as they were.
  const TJournalPause pause(JournalOfSession());
  try {
    LoadAs(editing_, fileName);
  } catch (...) {
    if (session_) session_->CancelHold();
    throw;
  }
  lostCharactersNote_->hide();
  if (listInRecentFiles) AddRecentFile(document_.FileName);
  if (sync_) sync_->KeepBase();
  if (session_) session_->Loaded();
  readOnly_ = readOnly && session_ && session_->Shared();
  UpdateCaption();
  outline_->RefreshView();
  editing_.MarkSaved(true);
  if (sync_) sync_->Follow();
  return true;
}

TMainForm::TSaveAnswer TMainForm::AskSaveChanges(const std::string& name) {
  outline_->CommitText();
  if (!document_.Modified) return TSaveAnswer::NoQuestion;
  const QString text =
      QStringLiteral("Uložit změny v souboru \"") + FromFileName(name) + QStringLiteral("\"?");
  switch (prompts_->AskYesNoCancel(this, QString::fromLatin1(kProgramName), text)) {
    case TPrompts::paYes:
      // Cancelling the save dialog cancels the command too: nothing is lost.
      return FileSave() ? TSaveAnswer::Yes : TSaveAnswer::Cancel;
    case TPrompts::paNo:
      // The journal goes with the document it belongs to: at the close, or
      // when the next document has come in its place.
      return TSaveAnswer::No;
    case TPrompts::paCancel:
      break;
  }
  return TSaveAnswer::Cancel;
}

void TMainForm::FormCloseQuery(bool& canClose) {
  const TSaveAnswer answer = AskSaveChanges(document_.FileName);
  if (answer == TSaveAnswer::Cancel) canClose = false;
  if (answer == TSaveAnswer::No && session_) session_->ChangesDiscarded();
}

void TMainForm::FileNew() {
  if (AskSaveChanges(document_.FileName) == TSaveAnswer::Cancel) return;
  NewDocument();
}

void TMainForm::FileOpen() {
  if (AskSaveChanges(document_.FileName) == TSaveAnswer::Cancel) return;
  const std::optional<QString> path =
      prompts_->OpenFileName(this, openDlg_, FromFileName(NamePart(document_.FileName)));
  if (!path) return;
  if (!OpenDocument(*path, true)) return;
  SetDialogFolders();
  OfferRecovery(document_.FileName);
}

bool TMainForm::MayOverwrite(bool& savedAs) {
  savedAs = false;
  if (!session_ || session_->CheckDiskFile() != TDiskChange::Changed) return true;
  const QString text = QStringLiteral("Soubor \"") + FromFileName(document_.FileName) +
                       QStringLiteral(
                           "\" od otevření nebo posledního uložení změnil jiný program.\n\n"
                           "Přepsat ho? (Ne: uložit jako jiný soubor)");
  // A reflexive Enter must not overwrite what the other program wrote.
  switch (
      prompts_->AskYesNoCancel(this, QString::fromLatin1(kProgramName), text, TPrompts::paCancel)) {
    case TPrompts::paYes:
      return true;
    case TPrompts::paNo:
      savedAs = FileSaveAs();
      return false;
    case TPrompts::paCancel:
      break;
  }
  return false;
}

bool TMainForm::FileSave() {
  // Read-only beside another window: its file is that window's to write.
  if (!document_.Named || readOnly_) return FileSaveAs();
  outline_->CommitText();
  bool savedAs = false;
  if (!MayOverwrite(savedAs)) return savedAs;
  document_.Save();
  editing_.MarkSaved(true);
  if (sync_) sync_->KeepBase();
  if (session_) session_->Saved();
  if (sync_) sync_->Follow();
  return true;
}

bool TMainForm::FileSaveAs() {
  outline_->CommitText();
  const std::optional<QString> path =
      prompts_->SaveFileName(this, saveDlg_, FromFileName(NamePart(document_.FileName)));
  if (!path) return false;
  SaveAs(document_, ToFileName(*path));
  AddRecentFile(document_.FileName);
  editing_.MarkSaved(true);
  if (sync_) sync_->KeepBase();
  if (session_) session_->Saved();
  if (sync_) sync_->Follow();
  // Saved under a name no other window holds, the document is this one's.
  if (!session_ || !session_->Shared()) readOnly_ = false;
  UpdateCaption();
  SetDialogFolders();
  return true;
}

void TMainForm::FileQuit() {
  // Not a close request of the system's: the settings are written when the
  // window hides, after the close query, so a file it saves is remembered.
  TSettingsWriteGuard::TQuietClose quiet(*writeGuard_);
  close();
}

void TMainForm::WMDropFiles(const QString& path) {
  if (AskSaveChanges(document_.Title) == TSaveAnswer::Cancel) return;
  // Listed before it loads, so a dropped file that fails to load still heads
  // the recent files (and the system's list).
  AddRecentFile(ToFileName(path));
  if (!OpenDocument(path, false)) return;
  SetDialogFolders();
  OfferRecovery(document_.FileName);
}

void TMainForm::PFormSettingsMRUClick(const QString& path) {
  if (AskSaveChanges(document_.FileName) == TSaveAnswer::Cancel) return;
  // The entry keeps its place in the list.
  if (!OpenDocument(path, false)) return;
  SetDialogFolders();
  OfferRecovery(document_.FileName);
}

}  // namespace folion
