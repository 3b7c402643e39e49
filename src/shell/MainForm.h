#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "AppDocument.h"
#include "Prompts.h"

class QMimeData;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace folion {

class TMainActions;
class TOutlineEditor;
class TToolbarFrame;

// How the window starts: tests give it their own arguments and switch the
// start-up checks that could show dialogs off.
struct TMainFormOptions {
  // The program's arguments without the program name; the first one is opened.
  QStringList Arguments;
};

// The main window: the page tree and the text of the one document, the menu,
// the toolbar, the status bar with the hints, and the file commands.
class TMainForm final : public QMainWindow {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TMainForm)
 public:
  TMainForm(std::unique_ptr<TPrompts> prompts, TMainFormOptions options, QWidget* parent = nullptr);
  ~TMainForm() override;

  TAppDocument& Document() { return document_; }
  TOutlineEditor& Outline() { return *outline_; }
  TMainActions& Actions() { return *actions_; }
  QToolBar* StandardBar() const { return standardBar_; }
  TToolbarFrame* StandardBarFrame() const { return standardBarFrame_; }
  QStatusBar* StatusBar() const;
  QSplitter* Splitter1() const { return splitter_; }

  // Where the file dialogs open and which filter they show.
  TFileDialogState& OpenDlg() { return openDlg_; }
  TFileDialogState& SaveDlg() { return saveDlg_; }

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
  enum class TSaveAnswer { NoQuestion, Yes, No, Cancel };

  void CreateLayout();
  void ConnectCommands();
  void FormCreate();
  void FormShow();
  void FormDestroy();

  void NewDocument();
  void OpenCommandLineFile(const QString& path);
  TSaveAnswer AskSaveChanges(const std::string& name);
  void FormCloseQuery(bool& canClose);
  void UpdateCaption();
  void ShowHint(const QString& hint);
  void AddRecentFile(const std::string& path);
  void SetDialogFolders();
  bool AcceptsDrop(const QMimeData* data) const;
  void DropFiles(const QMimeData* data);

  TMainFormOptions options_;
  std::unique_ptr<TPrompts> prompts_;
  TAppDocument document_;
  TFileDialogState openDlg_;
  TFileDialogState saveDlg_;
  std::unique_ptr<TMainActions> actions_;
  TOutlineEditor* outline_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QToolBar* standardBar_ = nullptr;
  TToolbarFrame* standardBarFrame_ = nullptr;
};

// A dropped mime data's first local file, whole.
std::optional<QString> FirstLocalFile(const QMimeData* data);

}  // namespace folion
