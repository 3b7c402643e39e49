#include "MainForm.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>

#include "AboutDlg.h"
#include "Application.h"
#include "DiskSync.h"
#include "ErrorDisplay.h"
#include "FileNameParts.h"
#include "FindBar.h"
#include "FindController.h"
#include "MainActions.h"
#include "MainFormNames.h"
#include "OutlineEditor.h"
#include "PageTextEdit.h"
#include "PageTreeView.h"
#include "PlatformStore.h"
#include "RecentDocuments.h"
#include "RecentFiles.h"
#include "RecoveryPlatform.h"
#include "SearchPanel.h"
#include "TextCodec.h"
#include "ToolbarFrame.h"

namespace folion {

namespace {

constexpr int kPageTreeWidth = 160;

}  // namespace

const std::string& TMainForm::NewDocumentName() {
  static const std::string name = "(beze jména)";
  return name;
}

TMainForm::TMainForm(std::unique_ptr<TPrompts> prompts, TMainFormOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      prompts_(std::move(prompts)),
      recentDocuments_(options_.RecentDocuments ? std::move(options_.RecentDocuments)
                                                : SystemRecentDocuments()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(LiteralWindowTitle(FromFileName(NewDocumentName())));
  const std::string state = options_.StateFolder.isEmpty() ? platform::DefaultStateFolder()
                                                           : ToFileName(options_.StateFolder);
  if (!state.empty()) {
    // Told from the journal's thread; shown on this one, once.
    session_ = std::make_unique<TDocumentSession>(editing_, state, [this](const std::string&) {
      QMetaObject::invokeMethod(
          this, [this] { JournalFault(); }, Qt::QueuedConnection);
    });
    document_.BeforeReplace = [this] {
      // The save goes on; the user hears that this one is not kept (the
      // log in the versions' folder says why).
      if (session_->KeepVersion() == TKeepResult::Skipped)
        statusBar()->showMessage(
            QStringLiteral("Předchozí verzi souboru se nepodařilo uchovat (málo místa na disku?). "
                           "Dokument se přesto ukládá."));
    };
  }
  if (TApplication* app = TApplication::Instance()) app->SetErrorDisplay(prompts_.get(), this);
  CreateLayout();
  ConnectCommands();
  // The components finish loading in layout order: the settings first, then
  // the association check with the restored switch, before FormCreate and
  // before the window shows.
  RestoreSettings();
  fileAssociations_ = new TFileAssociations(this, std::move(options_.Registry));
  fileAssociations_->ReadConfiguration(TFileAssociations::ShippedConfiguration());
  fileAssociations_->CheckOnAppStart = properties_.CheckOnAppStart;
  if (options_.CheckDialogRunner)
    fileAssociations_->SetCheckDialogRunner(options_.CheckDialogRunner);
  // Not inside an event handler yet: a registration that fails is shown here
  // and the start goes on. A portable copy leaves the system's file types
  // alone unless asked from the menu.
  try {
    if (!options_.Portable) fileAssociations_->Loaded();
  } catch (...) {
    ShowException(std::current_exception(), *prompts_, this);
  }
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  // Destroyed without a close or a hide: the settings are written now.
  writeGuard_->WriteNow();
  if (TApplication* app = TApplication::Instance()) app->ResetErrorDisplay(prompts_.get());
}

void TMainForm::CreateLayout() {
  resize(780, 560);

  actions_ = std::make_unique<TMainActions>(*this);
  actions_->FillMenuBar(*menuBar());
  recentFiles_ = new TRecentFiles(*actions_->RecentFilesItem, *recentDocuments_, *this, this);

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  recoveryOffNote_ = new QLabel(statusBar());
  recoveryOffNote_->setObjectName(QStringLiteral("RecoveryOffNote"));
  statusBar()->addPermanentWidget(recoveryOffNote_);
  recoveryOffNote_->hide();
  lostCharactersNote_ = new QLabel(statusBar());
  lostCharactersNote_->setObjectName(QStringLiteral("LostCharactersNote"));
  statusBar()->addPermanentWidget(lostCharactersNote_, 1);
  lostCharactersNote_->hide();

  standardBar_ = new QToolBar(QStringLiteral("Standartní"), this);
  standardBar_->setObjectName(QStringLiteral("StandardBar"));
  standardBar_->setIconSize(QSize(16, 16));
  standardBar_->setAllowedAreas(Qt::AllToolBarAreas);
  standardBar_->setMovable(true);
  standardBar_->setFloatable(true);
  actions_->FillToolBar(*standardBar_);
  addToolBar(Qt::TopToolBarArea, standardBar_);
  standardBarFrame_ = new TToolbarFrame(*standardBar_);
  // Qt hands a hint on no further than the window it arose in, and a floating
  // toolbar is a window of its own: its hints are taken here.
  standardBar_->installEventFilter(this);

  outline_ = std::make_unique<TOutlineEditor>(editing_, *prompts_, this, this);
  splitter_ = std::make_unique<QSplitter>(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("Splitter1"));
  splitter_->setHandleWidth(2);
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(outline_->PageTree());
  splitter_->addWidget(outline_->Panel1());
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kPageTreeWidth, width() - kPageTreeWidth});
  setCentralWidget(splitter_.get());

  // Finding: the bar under the text box, the results panel in a dock.
  findBar_ = new TFindBar(outline_->Panel1());
  outline_->Panel1()->layout()->addWidget(findBar_);
  searchDock_ = new QDockWidget(QStringLiteral("Hledat ve všech stránkách"), this);
  searchDock_->setObjectName(QStringLiteral("SearchDock"));
  searchDock_->setWidget(new TSearchPanel(document_.Groups, searchDock_));
  addDockWidget(Qt::BottomDockWidgetArea, searchDock_);
  searchDock_->hide();
  find_ = std::make_unique<TFindController>(*outline_, editing_, *findBar_,
                                            *static_cast<TSearchPanel*>(searchDock_->widget()),
                                            *searchDock_, *prompts_, this);

  if (session_) {
    const std::string state = options_.StateFolder.isEmpty() ? platform::DefaultStateFolder()
                                                             : ToFileName(options_.StateFolder);
    sync_ = std::make_unique<TDiskSync>(
        TDiskSync::TParts{editing_, document_, session_.get(), *outline_, *find_, *prompts_,
                          *statusBar(), this, state},
        this);
  }

  // A file dragged onto the tree or the text opens like one dropped anywhere
  // else on the window.
  outline_->PageTree()->viewport()->installEventFilter(this);
  outline_->PageText()->viewport()->installEventFilter(this);
}

namespace {

// A menu or toolbar command: its errors are shown, the program goes on.
template <class TReceiver, class TSlot>
void ConnectCommand(QAction* action, TReceiver* receiver, TSlot slot) {
  ConnectGuarded(action, &QAction::triggered, receiver, [receiver, slot] { (receiver->*slot)(); });
}

}  // namespace

void TMainForm::ConnectCommands() {
  TMainActions& a = *actions_;
  ConnectCommand(a.NewItem, this, &TMainForm::FileNew);
  ConnectCommand(a.OpenItem, this, &TMainForm::FileOpen);
  ConnectCommand(a.SaveItem, this, &TMainForm::FileSave);
  ConnectCommand(a.SaveAsItem, this, &TMainForm::FileSaveAs);
  ConnectCommand(a.PrintItem, this, &TMainForm::FilePrint);
  ConnectCommand(a.QuitItem, this, &TMainForm::FileQuit);
  ConnectCommand(a.VersionsItem, this, &TMainForm::FileVersions);
  ConnectCommand(a.ExportItem, this, &TMainForm::FileExport);
  ConnectCommand(a.ImportItem, this, &TMainForm::FileImport);

  ConnectCommand(a.UndoItem, outline_.get(), &TOutlineEditor::EditUndo);
  ConnectCommand(a.RedoItem, outline_.get(), &TOutlineEditor::EditRedo);
  ConnectCommand(a.CutItem, outline_.get(), &TOutlineEditor::EditCut);
  ConnectCommand(a.CopyItem, outline_.get(), &TOutlineEditor::EditCopy);
  ConnectCommand(a.PasteItem, outline_.get(), &TOutlineEditor::EditPaste);
  ConnectCommand(a.DeleteItem, outline_.get(), &TOutlineEditor::EditDelete);
  ConnectCommand(a.SelectAllItem, outline_.get(), &TOutlineEditor::EditSelectAll);
  ConnectCommand(a.FindItem, find_.get(), &TFindController::EditFind);
  ConnectCommand(a.FindNextItem, find_.get(), &TFindController::EditFindNext);
  ConnectCommand(a.FindPrevItem, find_.get(), &TFindController::EditFindPrevious);
  ConnectCommand(a.ReplaceItem, find_.get(), &TFindController::EditReplace);
  ConnectCommand(a.SearchAllItem, find_.get(), &TFindController::EditSearchAll);

  connect(static_cast<TPageTextEdit*>(outline_->PageText()), &TPageTextEdit::CharactersLost, this,
          &TMainForm::ShowLostCharacters);
  connect(static_cast<TPageTreeView*>(outline_->PageTree()), &TPageTreeView::CharactersLost, this,
          &TMainForm::ShowLostCharacters);
  connect(find_.get(), &TFindController::CharactersLost, this, &TMainForm::ShowLostCharacters);

  ConnectCommand(a.StandardItem, this, &TMainForm::ViewStandardBar);
  ConnectCommand(a.StatusBarItem, this, &TMainForm::StatusBarItemClick);
  connect(standardBarFrame_, &TToolbarFrame::Closed, this, &TMainForm::StandardBarClose);

  ConnectCommand(a.NewGroupItem, outline_.get(), &TOutlineEditor::TreeAddGroup);
  ConnectCommand(a.NewPageItem, outline_.get(), &TOutlineEditor::TreeAddItem);
  ConnectCommand(a.RenameItem, outline_.get(), &TOutlineEditor::TreeRename);
  ConnectCommand(a.ChangeTagItem, outline_.get(), &TOutlineEditor::TreeChangeTag);
  ConnectCommand(a.DeleteItem2, outline_.get(), &TOutlineEditor::TreeDelete);
  ConnectCommand(a.PrevNodeItem, outline_.get(), &TOutlineEditor::TreePrevNode);
  ConnectCommand(a.NextNodeItem, outline_.get(), &TOutlineEditor::TreeNextNode);
  ConnectCommand(a.MoveUpItem, outline_.get(), &TOutlineEditor::TreeMoveUp);
  ConnectCommand(a.MoveDownItem, outline_.get(), &TOutlineEditor::TreeMoveDown);

  ConnectGuarded(recentFiles_, &TRecentFiles::MRUClick, this,
                 [this](QAction*, const QString& path, int) { PFormSettingsMRUClick(path); });

  ConnectCommand(a.FontItem, outline_.get(), &TOutlineEditor::OptionsFont);
  ConnectCommand(a.FileAssocItem, this, &TMainForm::ToolsFileAssoc);
  ConnectCommand(a.AboutItem, this, &TMainForm::HelpAbout);
}

void TMainForm::RestoreSettings() {
  properties_.PageTreeWidth = kPageTreeWidth;
  properties_.PageTextFont = outline_->PageTextFont();
  QStringList recent;
  settings_.Restore(properties_, *this, recent);
  if (session_) {
    constexpr int kMiB = 20;
    session_->Store().SetBudget(
        {static_cast<std::uint64_t>(properties_.VersionsPerDocumentMB) << kMiB,
         static_cast<std::uint64_t>(properties_.VersionsTotalMB) << kMiB,
         static_cast<std::uint64_t>(properties_.VersionsFreeMarginMB) << kMiB});
  }
  openDlg_ = {properties_.OpenDlgInitialDir, properties_.OpenDlgFilterIndex};
  saveDlg_ = {properties_.SaveDlgInitialDir, properties_.SaveDlgFilterIndex};
  splitter_->setSizes(
      {properties_.PageTreeWidth, std::max(1, width() - properties_.PageTreeWidth)});
  outline_->SetPageTextFont(properties_.PageTextFont);
  outline_->SetPageTextColor(properties_.PageTextColor);
  RestoreSearchDock();
  recentFiles_->SetFiles(recent);
  writeGuard_ = new TSettingsWriteGuard(
      *this, [this] { WriteSettings(); }, this);
}

void TMainForm::WriteSettings() {
  properties_.OpenDlgInitialDir = openDlg_.InitialDir;
  properties_.OpenDlgFilterIndex = openDlg_.FilterIndex;
  properties_.SaveDlgInitialDir = saveDlg_.InitialDir;
  properties_.SaveDlgFilterIndex = saveDlg_.FilterIndex;
  // Before the first layout the tree has no width of its own yet.
  if (laidOut_) properties_.PageTreeWidth = outline_->PageTree()->width();
  properties_.PageTextFont = outline_->PageTextFont();
  properties_.PageTextColor = outline_->PageTextColor();
  properties_.SearchDockArea = searchDock_->isFloating() ? 0 : dockWidgetArea(searchDock_);
  if (laidOut_ && !searchDock_->isHidden()) {
    const bool across = properties_.SearchDockArea == Qt::LeftDockWidgetArea ||
                        properties_.SearchDockArea == Qt::RightDockWidgetArea;
    properties_.SearchDockSize = across ? searchDock_->width() : searchDock_->height();
  }
  if (searchDock_->isFloating()) properties_.SearchDockFloatRect = searchDock_->geometry();
  properties_.SearchDockVisible = !searchDock_->isHidden();
  if (fileAssociations_ != nullptr)
    properties_.CheckOnAppStart = fileAssociations_->CheckOnAppStart;
  settings_.Write(properties_, *this, recentFiles_->Files());
}

// The results panel where and as large as it was left; a side the window
// does not know puts it at the bottom.
void TMainForm::RestoreSearchDock() {
  const int area = properties_.SearchDockArea;
  if (area == 0 && properties_.SearchDockFloatRect.isValid()) {
    searchDock_->setFloating(true);
    searchDock_->setGeometry(properties_.SearchDockFloatRect);
  } else {
    const bool known = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ||
                       area == Qt::TopDockWidgetArea;
    const auto side = known ? static_cast<Qt::DockWidgetArea>(area) : Qt::BottomDockWidgetArea;
    addDockWidget(side, searchDock_);
    if (properties_.SearchDockSize > 0) {
      const bool across = side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea;
      resizeDocks({searchDock_}, {properties_.SearchDockSize},
                  across ? Qt::Horizontal : Qt::Vertical);
    }
  }
  searchDock_->setVisible(properties_.SearchDockVisible);
}

void TMainForm::FormCreate() {
  // Floating, the toolbar is a window of its own and would show at once,
  // alone beside an error box of the start, and before its main window, so
  // not as a tool window of it; it shows with the window.
  TToolbarLayout bar = TFormSettings::CaptureToolbarLayout(*this, *standardBar_);
  const TToolbarLayout designed = bar;
  settings_.ReadToolbarLayout(bar);
  if (bar.Dock == tdFloating && bar.Visible && !isVisible()) {
    bar.Visible = false;
    showBarWithWindow_ = true;
  }
  if (!(bar == designed)) TFormSettings::ApplyToolbarLayout(*this, *standardBar_, bar);
  if (showBarWithWindow_ && !standardBar_->isWindow()) showBarWithWindow_ = false;
  // The status-tip events that carry the hints arrive in event().
  // With a document asked for, only its own journals are offered: Ano to
  // another's would put that one in its place. The others wait for a start
  // without one.
  std::string offered;
  if (options_.Arguments.isEmpty()) {
    NewDocument();
  } else {
    // Not inside an event handler yet, so the error is shown here; the
    // window then starts with a new document, as without an argument.
    try {
      if (OpenDocument(options_.Arguments.front(), true)) {
        offered = document_.FileName;
      } else {
        NewDocument();
      }
    } catch (...) {
      ShowException(std::current_exception(), *prompts_, this);
      NewDocument();
    }
  }
  try {
    OfferRecovery(offered);
  } catch (...) {
    ShowException(std::current_exception(), *prompts_, this);
  }
  setAcceptDrops(true);
}

void TMainForm::FormShow() {
  actions_->StandardItem->setChecked(standardBar_->isVisibleTo(this));
  actions_->StatusBarItem->setChecked(statusBar()->isVisibleTo(this));
}

void TMainForm::FormDestroy() {
  TToolbarLayout layout = barLayoutAtClose_
                              ? *barLayoutAtClose_
                              : TFormSettings::CaptureToolbarLayout(*this, *standardBar_);
  if (showBarWithWindow_) layout.Visible = true;
  settings_.WriteToolbarLayout(layout);
}

void TMainForm::ShowLostCharacters(const TTextLoss& loss) {
  // Short in the bar; with the characters' codes as its tool-tip and for a
  // screen reader.
  const QString note = LostCharactersNote(loss);
  lostCharactersNote_->setText(LostCharactersShortNote(loss));
  lostCharactersNote_->setToolTip(note);
  lostCharactersNote_->setAccessibleDescription(note);
  lostCharactersNote_->show();
}

void TMainForm::UpdateCaption() {
  const QString caption = FromFileName(document_.Title) +
                          (readOnly_ ? QStringLiteral(" [jen pro čtení]") : QString()) +
                          QStringLiteral(" - ") + QString::fromLatin1(kProgramName);
  setWindowTitle(LiteralWindowTitle(caption));
  SetApplicationTitle(caption);
}

void TMainForm::ShowHint(const QString& hint) { statusBar()->showMessage(LongHint(hint)); }

void TMainForm::AddRecentFile(const std::string& path) {
  recentFiles_->AddRecentFile(FromFileName(path));
}

void TMainForm::SetDialogFolders() {
  const QString folder = FromFileName(DialogFolder(FolderPart(document_.FileName)));
  openDlg_.InitialDir = folder;
  saveDlg_.InitialDir = folder;
  if (exportDlg_.InitialDir.isEmpty()) exportDlg_.InitialDir = folder;
  if (importDlg_.InitialDir.isEmpty()) importDlg_.InitialDir = folder;
}

void TMainForm::FilePrint() { document_.Print(); }

void TMainForm::ViewStandardBar() {
  standardBar_->setVisible(!standardBar_->isVisibleTo(this));
  actions_->StandardItem->setChecked(standardBar_->isVisibleTo(this));
}

void TMainForm::StandardBarClose() { actions_->StandardItem->setChecked(false); }

void TMainForm::StatusBarItemClick() {
  statusBar()->setVisible(!statusBar()->isVisibleTo(this));
  actions_->StatusBarItem->setChecked(statusBar()->isVisibleTo(this));
}

void TMainForm::ToolsFileAssoc() { fileAssociations_->ShowCheckDialog(); }

void TMainForm::HelpAbout() { ShowAboutDlg(this); }

}  // namespace folion
