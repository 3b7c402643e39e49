#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "AppDocument.h"
#include "DocumentEditor.h"
#include "DocumentSession.h"
#include "FileAssociations.h"
#include "FormSettings.h"
#include "Prompts.h"
#include "RecentDocuments.h"
#include "Registry.h"
#include "TextBoundary.h"

class QDockWidget;
class QLabel;
class QMimeData;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace folion {

class TDiskSync;
class TFindBar;
class TFindController;
class TMainActions;
class TOutlineEditor;
class TRecentFiles;
class TSettingsWriteGuard;
class TToolbarFrame;

// What the window starts with. The defaults are the program's; tests give
// their own arguments, a registry in memory, a check dialog that answers by
// itself and a recently-used list of their own.
struct TMainFormOptions {
  // The program's arguments without the program name; the first one is opened.
  QStringList Arguments;
  // The desktop's file types; null: the real ones.
  std::unique_ptr<TRegistryLayer> Registry;
  // Runs the association check dialog; null: shown modally.
  TFileAssociations::TCheckDialogRunner CheckDialogRunner;
  // The system's list of recently used documents; null: the desktop's.
  std::unique_ptr<TRecentDocuments> RecentDocuments;
  // Where the recovery journals and kept versions go; empty: the user's
  // state folder.
  QString StateFolder;
  // A portable copy (PortableMode.h): no association check at the start.
  bool Portable = false;
};

// The main window: the page tree and the text of the one document, the menu,
// the toolbar, the status bar with the hints, and the file commands.
class TMainForm final : public QMainWindow {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TMainForm)
 public:
  TMainForm(std::unique_ptr<TPrompts> prompts, TMainFormOptions options, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The name the file commands give a new document.
  static const std::string& NewDocumentName();

 public slots:
  void FileNew();
  void FileOpen();
  // Both return whether the document was written; false when the user
  // cancelled the save dialog.
  bool FileSave();
  bool FileSaveAs();
  void FilePrint();
  void FileQuit();
  // Lists the kept versions; the one chosen opens as a new unnamed document.
  void FileVersions();
  // Writes the document, a group or a page in another format; the document
  // itself, its name and state stay as they are.
  void FileExport();
  // Reads another program's file as a new unnamed document.
  void FileImport();

  void ViewStandardBar();
  void StandardBarClose();
  void StatusBarItemClick();

  void ToolsFileAssoc();
  void HelpAbout();

  // A recent-files entry was chosen.
  void PFormSettingsMRUClick(const QString& path);
  // A file was dropped on the window.
  void WMDropFiles(const QString& path);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // No toolbar context menu: hiding the toolbar goes through the View menu.
  QMenu* createPopupMenu() override { return nullptr; }

 private:
  // The tests' one way in to what no widget shows: the session and its
  // journal, the read-only state, the file dialogs' folders and the command
  // list. Everything else they find by objectName.
  friend class TMainFormProbe;

  enum class TSaveAnswer { NoQuestion, Yes, No, Cancel };

  void CreateLayout();
  void ConnectCommands();
  void RestoreSettings();
  void RestoreSearchDock();
  void WriteSettings();
  void FormCreate();
  void FormShow();
  void FormDestroy();

  // Null without a state folder.
  TDocumentJournal* JournalOfSession() { return session_ ? &session_->Journal() : nullptr; }
  void NewDocument();
  // Loads path and brings caption, view and flags in step; only the ways of
  // opening that list the file add it to the recent files. False: the file
  // is open in another window and the user chose not to open it here.
  bool OpenDocument(const QString& path, bool listInRecentFiles);
  TSaveAnswer AskSaveChanges(const std::string& name);
  // Offers back the journals of programs no longer running: those of
  // documentPath, or all of them.
  void OfferRecovery(const std::string& documentPath);
  // Whether Save may write over the file on disk; asks when another program
  // changed it. False: nothing is to be written (Save As may have run).
  bool MayOverwrite(bool& savedAs);
  // Writing the journal failed: told once, without a modal box.
  // A note in the status bar of journals left for a newer program.
  void NoteNewerJournals();
  void JournalFault();
  // Text put in could not be stored whole: the note stays in the status bar
  // until the next one or another document.
  void ShowLostCharacters(const TTextLoss& loss);
  void FormCloseQuery(bool& canClose);
  void UpdateCaption();
  void ShowHint(const QString& hint);
  void AddRecentFile(const std::string& path);
  void SetDialogFolders();
  bool AcceptsDrop(const QMimeData* data) const;
  void DropFiles(const QMimeData* data);

  TMainFormOptions options_;
  std::unique_ptr<TPrompts> prompts_;
  std::unique_ptr<TRecentDocuments> recentDocuments_;
  TAppDocument document_;
  TDocumentEditor editing_{document_};
  // After the editor: it goes first and leaves the editor no observer.
  std::unique_ptr<TDocumentSession> session_;
  bool newerJournalsNoted_ = false;
  bool journalFaultShown_ = false;
  // Opened read-only beside the window that edits the file: saves go to
  // Save As.
  bool readOnly_ = false;
  QLabel* recoveryOffNote_ = nullptr;
  QLabel* lostCharactersNote_ = nullptr;
  TFileDialogState openDlg_;
  TFileDialogState saveDlg_;
  TFileDialogState exportDlg_;
  TFileDialogState importDlg_;
  TFormSettings settings_;
  // The persisted values; those the controls hold are brought up to date
  // before each write.
  TPersistedProperties properties_;
  bool laidOut_ = false;
  // A restored floating toolbar waits for the window to show.
  bool showBarWithWindow_ = false;
  // The toolbar's layout when the window last closed.
  std::optional<TToolbarLayout> barLayoutAtClose_;
  std::unique_ptr<TMainActions> actions_;
  TRecentFiles* recentFiles_ = nullptr;
  TSettingsWriteGuard* writeGuard_ = nullptr;
  TFileAssociations* fileAssociations_ = nullptr;
  TFindBar* findBar_ = nullptr;
  QDockWidget* searchDock_ = nullptr;
  QToolBar* standardBar_ = nullptr;
  TToolbarFrame* standardBarFrame_ = nullptr;
  // Last, so that they go first: the central widget and the outline editor
  // refer to the document and the prompts above, which would otherwise be
  // gone before the base class deletes its children.
  std::unique_ptr<QSplitter> splitter_;
  std::unique_ptr<TOutlineEditor> outline_;
  // It watches the editor and the outline, so it goes before them.
  std::unique_ptr<TFindController> find_;
  // It uses all of the above, so it goes first.
  std::unique_ptr<TDiskSync> sync_;
};

// A dropped mime data's first local file, whole.
std::optional<QString> FirstLocalFile(const QMimeData* data);

}  // namespace folion
