#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QUrl>
#include <functional>

#include "WindowFixture.h"

namespace folion::testing {
namespace {

using TAnswer = TPrompts::TAnswer;

// A document open in the window with an unsaved edit, and a second one on
// disk that the commands can open.
class FileCommands : public TWindowTest {
 public:
  // The base class is set up first, since WriteFiles already uses its helpers.
  void SetUp() override {
    TWindowTest::SetUp();
    WriteFiles();
  }

  // Also called in the middle of tests, to bring the old file back after a save has changed it or
  // its folder has been removed.
  void WriteFiles() {
    oldPath_ = WriteDocument(QStringLiteral("staré/Starý plán.fld"),
                             {{"Stará skupina", {"Stará stránka"}}});
    newPath_ = WriteDocument(QStringLiteral("nové/Nový plán.fld"),
                             {{"Nová A", {"Strana A1"}}, {"Nová B", {"Strana B1", "Strana B2"}}});
  }

  // The window with the old document and an edit typed into its text.
  TMainForm& StartEdited() {
    TMainForm& window = Start({oldPath_});
    Show();
    Edit();
    // Where the dialogs opened before, to tell whether a command moved them.
    TMainFormProbe::OpenDlg(window).InitialDir = QStringLiteral("/předtím");
    TMainFormProbe::SaveDlg(window).InitialDir = QStringLiteral("/předtím");
    return window;
  }

  void Edit() {
    QPlainTextEdit* text = Part<QPlainTextEdit>(*window_, "PageText");
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("upraveno "));
    ASSERT_TRUE(DocumentOf(*window_).Modified);
    // The journal's thread is done copying the document aside: on Windows an
    // open file keeps its folder from being removed.
    if (TMainFormProbe::Session(*window_) != nullptr) {
      ASSERT_TRUE(TMainFormProbe::Session(*window_)->Journal().Flush());
    }
  }

  // What a later load of the old file finds: the text of its first page.
  QString SavedOldText() {
    // A separate document reads the file again, so the result is what is on disk and not what the
    // window holds in memory. The text is kept in code page 1250 and needs converting before it is
    // compared.
    TAppDocument document;
    document.SetFileName(Native(oldPath_));
    document.Load();
    return QString::fromStdString(Cp1250ToUtf8(document.Groups.Get(0).Items.Get(0).Text));
  }

  void Drop(QWidget* target, const QList<QUrl>& urls) {
    // Both events only point to this local object. That works because sendEvent returns after the
    // event has been handled.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Qt sends a drop only to a widget that accepted the drag, so a refusal here means a real drop
    // would never arrive.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    Settle();
  }

  void DropFile(const QString& path) { Drop(window_.get(), {QUrl::fromLocalFile(path)}); }

  // Clicks the path's entry in "&Poslední soubory", listing it first if needed.
  void ChooseRecent(const QString& path) {
    TRecentFiles& recent = *Part<TRecentFiles>(*window_, "RecentFiles");
    if (!recent.Files().contains(path)) recent.SetFiles(QStringList{path} + recent.Files());
    const qsizetype index = recent.Files().indexOf(path);
    ASSERT_GE(index, 0) << "no entry for " << path.toStdString();
    ASSERT_NE(recent.Menu(), nullptr);
    Click(recent.Menu()->actions().value(index));
  }

  // The name is the full path for most commands but the bare title for a drop; the caller chooses.
  QString Question(const QString& name) const {
    return QStringLiteral("Uložit změny v souboru \"%1\"?").arg(name);
  }

  QString oldPath_;
  QString newPath_;
};

// ---------------------------------------------------------------------------
// The commands side by side.

enum class TAsked { None, FileName, Title };
// Decides which queue gets the target as its answer, and which of the two recorded dialog lists
// must hold one entry.
enum class TDialog { None, Open, Save };

// One command with the effects expected of it. The flags are independent: saving under a new name
// moves the folders but keeps the view, while a new document rebuilds the view but leaves the
// folders.
struct TCommandRow {
  const char* Name;
  // Gets the target path, which the rows using a dialog ignore because the queued dialog answer
  // supplies it.
  std::function<void(FileCommands&, const QString& target)> Run;
  // Tells which name the question quotes: FileName the whole path, Title the name without folder
  // and extension. None means that no question may appear.
  TAsked Asked;
  TDialog Dialog;
  bool OpensTarget;  // FileName becomes the target (else the new-document name)
  // False for the new document alone, which has a name to show but no file behind it.
  bool Named;
  bool RebuildsView;
  bool MovesFolders;
  bool AddsRecent;  // the target heads the recent files (else they stay as they were)
};

class CommandColumns : public FileCommands, public ::testing::WithParamInterface<TCommandRow> {
 protected:
  // The answer is No, so the command goes on without saving the edit. A command that asks nothing
  // gets no answer queued, as a leftover one would fail the check after the run.
  void Queue(const TCommandRow& row, const QString& target) {
    if (row.Asked != TAsked::None) prompts_->Answers.push_back(TPrompts::paNo);
    if (row.Dialog == TDialog::Open) prompts_->OpenAnswers.push_back(target);
    if (row.Dialog == TDialog::Save) prompts_->SaveAnswers.push_back(target);
  }
};

TEST_P(CommandColumns, StepsOfTheCommand) {
  const TCommandRow& row = GetParam();
  TMainForm& window = StartEdited();
  const QString target =
      row.Dialog == TDialog::Save ? Path(QStringLiteral("nové/Uloženo.fld")) : newPath_;
  Queue(row, target);
  Part<TRecentFiles>(window, "RecentFiles")->SetFiles({oldPath_, newPath_});
  const QModelIndex selected = Part<QTreeView>(window, "PageTree")->currentIndex();
  // The page a rebuild selects reaches the box in one fill, which the box
  // reports as two changes (what it showed goes, the new text comes).
  constexpr int kChangesOfOneFill = 2;
  int boxChanges = 0;
  const QMetaObject::Connection counting = QObject::connect(
      Part<QPlainTextEdit>(window, "PageText")->document(), &QTextDocument::contentsChange,
      [&boxChanges](int, int, int) { ++boxChanges; });

  row.Run(*this, target);
  QObject::disconnect(counting);
  EXPECT_EQ(boxChanges, row.RebuildsView ? kChangesOfOneFill : 0);

  EXPECT_TRUE(prompts_->Errors.empty());
  ASSERT_TRUE(prompts_->Answers.empty());
  // The question and its wording.
  switch (row.Asked) {
    case TAsked::None:
      EXPECT_TRUE(prompts_->Questions.empty());
      break;
    case TAsked::FileName:
    case TAsked::Title:
      ASSERT_EQ(prompts_->Questions.size(), 1u);
      EXPECT_EQ(prompts_->Questions[0].Caption, QStringLiteral("Folion"));
      EXPECT_EQ(prompts_->Questions[0].Text,
                Question(row.Asked == TAsked::Title ? QStringLiteral("Starý plán") : oldPath_));
      break;
  }
  // The dialog, opened with the name part of the old file.
  EXPECT_EQ(prompts_->OpenDialogs.size(), row.Dialog == TDialog::Open ? 1u : 0u);
  EXPECT_EQ(prompts_->SaveDialogs.size(), row.Dialog == TDialog::Save ? 1u : 0u);
  for (const auto* dialogs : {&prompts_->OpenDialogs, &prompts_->SaveDialogs}) {
    for (const TScriptedPrompts::TFileDialog& dialog : *dialogs) {
      EXPECT_EQ(dialog.FileName, QStringLiteral("Starý plán.fld"));
      EXPECT_EQ(dialog.State.InitialDir, QStringLiteral("/předtím"));
    }
  }

  const TAppDocument& document = DocumentOf(window);
  const QString expectedName = row.OpensTarget ? target : QStringLiteral("(beze jména)");
  EXPECT_EQ(document.FileName, Native(expectedName));
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(document.Named, row.Named);
  const QString title = QFileInfo(expectedName).completeBaseName();
  EXPECT_EQ(ShownCaption(), title + QStringLiteral(" - Folion"));
  EXPECT_EQ(ApplicationTitle(), title + QStringLiteral(" - Folion"));

  // The tree shows what the document holds; without a rebuild it keeps its
  // selection.
  EXPECT_EQ(TreeGroups(), DocumentGroups());
  if (!row.RebuildsView) {
    EXPECT_EQ(Part<QTreeView>(window, "PageTree")->currentIndex(), selected);
  }

  const QString folder =
      row.MovesFolders ? Path(QStringLiteral("nové")) : QStringLiteral("/předtím");
  EXPECT_EQ(TMainFormProbe::OpenDlg(window).InitialDir, folder);
  EXPECT_EQ(TMainFormProbe::SaveDlg(window).InitialDir, folder);

  QStringList recent{oldPath_, newPath_};
  if (row.AddsRecent) {
    recent.removeAll(target);
    recent.prepend(target);
    EXPECT_EQ(systemRecent_.value(systemRecent_.size() - 1), target);
  }
  EXPECT_EQ(RecentFiles(), recent);
}

// Removes the document's folder so that saving into it fails. A folder that
// is watched may linger as "delete pending" on Windows until the watch has
// heard of it, so the events are let through until it is really gone.
bool RemoveFolderOf(const QString& path) {
  QDir folder(QFileInfo(path).absolutePath());
  if (!folder.removeRecursively()) return false;
  for (QDeadlineTimer deadline(5000); folder.exists() && !deadline.hasExpired();) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return !folder.exists();
}

// The key goes to the active window, so a test has to call Show() first. Events the command has
// posted are handled before this returns.
void PressCtrl(FileCommands&, Qt::Key key) {
  QTest::keyClick(QApplication::activeWindow(), key, Qt::ControlModifier);
  QCoreApplication::processEvents();
}

// clang-format off
const TCommandRow kCommandRows[] = {
  {"FileNew", [](FileCommands& t, const QString&) { PressCtrl(t, Qt::Key_N); },
   TAsked::FileName, TDialog::None, false, false, true, false, false},
  {"FileOpen", [](FileCommands& t, const QString&) { PressCtrl(t, Qt::Key_O); },
   TAsked::FileName, TDialog::Open, true, true, true, true, true},
  {"FileSaveAs", [](FileCommands& t, const QString&) { t.Click(t.Command("SaveAsItem")); },
   TAsked::None, TDialog::Save, true, true, false, true, true},
  {"WMDropFiles", [](FileCommands& t, const QString& target) { t.DropFile(target); },
   TAsked::Title, TDialog::None, true, true, true, true, true},
  {"PFormSettingsMRUClick", [](FileCommands& t, const QString& target) { t.ChooseRecent(target); },
   TAsked::FileName, TDialog::None, true, true, true, true, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(FileCommands, CommandColumns, ::testing::ValuesIn(kCommandRows),
                         [](const ::testing::TestParamInfo<TCommandRow>& info) {
                           // GoogleTest accepts only letters, digits and underscores in this name
                           // and wants each one unique, so the rows' names have no blanks, unlike
                           // the names used for SCOPED_TRACE.
                           return std::string(info.param.Name);
                         });

TEST_F(FileCommands, SaveAsWritesTheFileItNames) {
  struct TCase {
    const char* Name;
    const char* File;
    const char* Magic;
  };
  const TCase cases[] = {{"native", "kopie.fld", "QVFF0106"}, {"legacy", "x.tsd", "QVSL0104"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    StartEdited();
    const QString target = Path(QString::fromLatin1(c.File));
    prompts_->SaveAnswers.push_back(target);
    Click(Command("SaveAsItem"));
    EXPECT_TRUE(FileBytes(target).startsWith(c.Magic));
    EXPECT_EQ(ShownCaption(), QFileInfo(target).completeBaseName() + QStringLiteral(" - Folion"));
    EXPECT_EQ(TMainFormProbe::OpenDlg(*window_).InitialDir, Folder());
  }
}

TEST_F(FileCommands, SaveOfANamedDocumentWritesInPlaceAndChangesNothingElse) {
  TMainForm& window = StartEdited();
  const QString caption = ShownCaption();
  PressCtrl(*this, Qt::Key_S);
  EXPECT_TRUE(prompts_->SaveDialogs.empty());
  EXPECT_FALSE(DocumentOf(window).Modified);
  EXPECT_TRUE(DocumentOf(window).Named);
  EXPECT_EQ(SavedOldText(), QStringLiteral("upraveno Text stránky Stará stránka"));
  EXPECT_EQ(ShownCaption(), caption);
  EXPECT_EQ(TMainFormProbe::OpenDlg(window).InitialDir, QStringLiteral("/předtím"));
}

TEST_F(FileCommands, SaveOfANewDocumentAsksForANameShowingTheNewName) {
  TMainForm& window = Start();
  Show();
  TMainFormProbe::SaveDlg(window).InitialDir = dir_.path();
  const QString target = Path(QStringLiteral("(beze jména).fld"));
  prompts_->SaveAnswers.push_back(target);
  PressCtrl(*this, Qt::Key_S);
  ASSERT_EQ(prompts_->SaveDialogs.size(), 1u);
  EXPECT_EQ(prompts_->SaveDialogs[0].FileName, QStringLiteral("(beze jména)"));
  EXPECT_TRUE(FileBytes(target).startsWith("QVFF0106"));
  EXPECT_TRUE(DocumentOf(window).Named);
  EXPECT_EQ(ShownCaption(), QStringLiteral("(beze jména) - Folion"));
}

TEST_F(FileCommands, OpenShowsTheOpenFilesNameNextTime) {
  TMainForm& window = Start();
  Show();
  prompts_->OpenAnswers = {newPath_, std::nullopt};
  PressCtrl(*this, Qt::Key_O);
  PressCtrl(*this, Qt::Key_O);
  ASSERT_EQ(prompts_->OpenDialogs.size(), 2u);
  EXPECT_EQ(prompts_->OpenDialogs[0].FileName, QStringLiteral("(beze jména)"));
  EXPECT_EQ(prompts_->OpenDialogs[1].FileName, QStringLiteral("Nový plán.fld"));
  EXPECT_EQ(prompts_->OpenDialogs[1].State.InitialDir, Path(QStringLiteral("nové")));
  // Cancelling the dialog changes nothing.
  EXPECT_EQ(DocumentOf(window).FileName, Native(newPath_));
}

// ---------------------------------------------------------------------------
// The save question.

enum class TCommand { New, Open, Drop, Recent, Close };

struct TCommandCase {
  const char* Name;
  TCommand Command;
};

// The commands that give up the current document and so have to ask about unsaved changes first.
const TCommandCase kReplacingCommands[] = {{"new", TCommand::New},
                                           {"open", TCommand::Open},
                                           {"drop", TCommand::Drop},
                                           {"recent file", TCommand::Recent},
                                           {"close", TCommand::Close}};

class SaveQuestion : public FileCommands {
 protected:
  // For Open the path is queued here, so a test in which the command stops before the dialog has
  // to clear OpenAnswers, or the path would be left for the next pass.
  void Run(TCommand command) {
    switch (command) {
      case TCommand::New:
        PressCtrl(*this, Qt::Key_N);
        break;
      case TCommand::Open:
        prompts_->OpenAnswers.push_back(newPath_);
        PressCtrl(*this, Qt::Key_O);
        break;
      case TCommand::Drop:
        DropFile(newPath_);
        break;
      case TCommand::Recent:
        ChooseRecent(newPath_);
        break;
      case TCommand::Close:
        PressCtrl(*this, Qt::Key_Q);
        break;
    }
  }

  // The command went on and replaced the document or closed the window.
  bool WentOn(TCommand command) const {
    switch (command) {
      case TCommand::New:
        return DocumentOf(*window_).FileName == TMainForm::NewDocumentName() &&
               !DocumentOf(*window_).Modified;
      case TCommand::Close:
        return !window_->isVisible();
      default:
        return DocumentOf(*window_).FileName == Native(newPath_);
    }
  }
};

TEST_F(SaveQuestion, YesSavesFirstNoDiscardsCancelKeepsEverything) {
  struct TAnswerCase {
    const char* Name;
    TAnswer Answer;
    bool Saved;
    bool GoesOn;
  };
  const TAnswerCase answers[] = {{"yes", TPrompts::paYes, true, true},
                                 {"no", TPrompts::paNo, false, true},
                                 {"cancel", TPrompts::paCancel, false, false}};
  for (const TCommandCase& command : kReplacingCommands)
    for (const TAnswerCase& answer : answers) {
      SCOPED_TRACE(std::string(command.Name) + ", " + answer.Name);
      WriteFiles();
      TMainForm& window = StartEdited();
      prompts_->Answers.push_back(answer.Answer);
      if (!answer.GoesOn && command.Command == TCommand::Open) prompts_->OpenAnswers.push_back({});
      Run(command.Command);
      if (!answer.GoesOn && command.Command == TCommand::Open) {
        // Cancel stops before the dialog.
        EXPECT_TRUE(prompts_->OpenDialogs.empty());
        prompts_->OpenAnswers.clear();
      }
      EXPECT_EQ(prompts_->Questions.size(), 1u);
      EXPECT_EQ(WentOn(command.Command), answer.GoesOn);
      EXPECT_EQ(SavedOldText(), answer.Saved ? QStringLiteral("upraveno Text stránky Stará stránka")
                                             : QStringLiteral("Text stránky Stará stránka"));
      if (!answer.GoesOn) {
        EXPECT_EQ(DocumentOf(window).FileName, Native(oldPath_));
        EXPECT_TRUE(DocumentOf(window).Modified);
        EXPECT_EQ(DocumentGroups(), QStringList{"Stará skupina"});
        EXPECT_TRUE(window.isVisible());
      }
      EXPECT_TRUE(prompts_->Errors.empty());
    }
}

TEST_F(SaveQuestion, NoQuestionWithoutChanges) {
  for (const TCommandCase& command : kReplacingCommands) {
    SCOPED_TRACE(command.Name);
    Start({oldPath_});
    Show();
    Run(command.Command);
    EXPECT_TRUE(prompts_->Questions.empty());
    EXPECT_TRUE(WentOn(command.Command));
  }
}

TEST_F(SaveQuestion, YesThenCancellingTheSaveDialogCancelsTheCommand) {
  for (const TCommandCase& command : kReplacingCommands) {
    SCOPED_TRACE(command.Name);
    TMainForm& window = Start();
    Show();
    Edit();
    prompts_->Answers.push_back(TPrompts::paYes);
    prompts_->SaveAnswers.push_back(std::nullopt);
    Run(command.Command);
    if (command.Command == TCommand::Open) prompts_->OpenAnswers.clear();
    ASSERT_EQ(prompts_->Questions.size(), 1u);
    EXPECT_EQ(prompts_->Questions[0].Text, Question(QStringLiteral("(beze jména)")));
    EXPECT_EQ(prompts_->SaveDialogs.size(), 1u);
    EXPECT_TRUE(prompts_->OpenDialogs.empty());
    EXPECT_FALSE(WentOn(command.Command));
    EXPECT_TRUE(DocumentOf(window).Modified);
    EXPECT_FALSE(DocumentOf(window).Named);
    EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
  }
}

TEST_F(SaveQuestion, YesOnANewDocumentSavesItUnderTheChosenNameThenGoesOn) {
  for (const TCommandCase& command : kReplacingCommands) {
    SCOPED_TRACE(command.Name);
    TMainForm& window = Start();
    Show();
    // The entry to open sits below others, so the list moves under it.
    Part<TRecentFiles>(window, "RecentFiles")->SetFiles({oldPath_, newPath_});
    Edit();
    const QString saved = Path(QStringLiteral("uloženo/%1.fld").arg(command.Name));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    prompts_->Answers.push_back(TPrompts::paYes);
    prompts_->SaveAnswers.push_back(saved);
    Run(command.Command);
    ASSERT_EQ(prompts_->SaveDialogs.size(), 1u);
    EXPECT_TRUE(prompts_->Errors.empty());
    EXPECT_TRUE(FileBytes(saved).startsWith("QVFF0106"));
    EXPECT_TRUE(WentOn(command.Command));
    EXPECT_TRUE(RecentFiles().contains(saved));
    if (command.Command != TCommand::Close) {
      EXPECT_EQ(TreeGroups(), DocumentGroups());
    }
  }
}

TEST_F(SaveQuestion, AFailedSaveEndsTheCommandAndShowsTheError) {
  for (const TCommandCase& command : kReplacingCommands) {
    SCOPED_TRACE(command.Name);
    TMainForm& window = StartEdited();
    // The journal's thread may still be copying the document, and Windows
    // removes no folder with a file open in it.
    if (TDocumentJournal* journal = TMainFormProbe::Journal(window)) journal->Flush();
    // The document's folder has gone, so saving it fails.
    ASSERT_TRUE(RemoveFolderOf(oldPath_));
    prompts_->Answers.push_back(TPrompts::paYes);
    Run(command.Command);
    if (command.Command == TCommand::Open) prompts_->OpenAnswers.clear();
    ASSERT_EQ(prompts_->Errors.size(), 1u);
    EXPECT_EQ(prompts_->Errors[0].Caption, QStringLiteral("Starý plán - Folion"));
    EXPECT_FALSE(WentOn(command.Command));
    EXPECT_TRUE(DocumentOf(window).Modified);
    EXPECT_EQ(DocumentOf(window).FileName, Native(oldPath_));
    WriteFiles();  // the old document again for the next command
  }
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(FileCommands, AFailedLoadLeavesTheOpenDocumentExactlyAsItWas) {
  QFile damaged(Path(QStringLiteral("nové/vadný.fld")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("QVFF0106");  // the file ends inside the header
  damaged.close();
  struct TFileCase {
    const char* Name;
    QString Path;
    QString Error;
  };
  const TFileCase files[] = {
      {"missing", Path(QStringLiteral("nové/chybí.fld")), QStringLiteral("File not found.")},
      {"damaged", Path(QStringLiteral("nové/vadný.fld")),
       QStringLiteral("Read beyond end of file.")},
  };
  const TCommandCase loading[] = {
      {"open", TCommand::Open}, {"drop", TCommand::Drop}, {"recent file", TCommand::Recent}};
  for (const TCommandCase& command : loading)
    for (const TFileCase& file : files) {
      SCOPED_TRACE(std::string(command.Name) + ", " + file.Name);
      TMainForm& window = StartEdited();
      prompts_->Answers.push_back(TPrompts::paNo);
      const TAppDocument& document = DocumentOf(window);
      const std::string fileName = document.FileName;
      const std::string title = document.Title;
      const auto position = std::pair(document.CurrentGroup, document.CurrentItem);
      const QString caption = ShownCaption();
      const QModelIndex selected = Part<QTreeView>(window, "PageTree")->currentIndex();
      const QString text = Part<QPlainTextEdit>(window, "PageText")->toPlainText();
      const bool missing = !QFileInfo::exists(file.Path);
      if (command.Command == TCommand::Recent) {
        // A listed file that has gone since the menu was built.
        if (missing) {
          WriteDocument(QDir(dir_.path()).relativeFilePath(file.Path), {});
        }
        Part<TRecentFiles>(window, "RecentFiles")->SetFiles({file.Path, oldPath_});
        if (missing) {
          ASSERT_TRUE(QFile::remove(file.Path));
        }
      }
      const QStringList recent = RecentFiles();

      switch (command.Command) {
        case TCommand::Open:
          prompts_->OpenAnswers.push_back(file.Path);
          PressCtrl(*this, Qt::Key_O);
          break;
        case TCommand::Drop:
          DropFile(file.Path);
          break;
        default:
          ChooseRecent(file.Path);
          break;
      }

      ASSERT_EQ(prompts_->Errors.size(), 1u);
      EXPECT_EQ(prompts_->Errors[0].Caption, QStringLiteral("Starý plán - Folion"));
      EXPECT_EQ(prompts_->Errors[0].Text, file.Error);
      EXPECT_EQ(document.FileName, fileName);
      EXPECT_EQ(document.Title, title);
      EXPECT_TRUE(document.Modified);
      EXPECT_TRUE(document.Named);
      EXPECT_EQ(std::pair(document.CurrentGroup, document.CurrentItem), position);
      EXPECT_EQ(DocumentGroups(), QStringList{"Stará skupina"});
      EXPECT_EQ(TreeGroups(), QStringList{"Stará skupina"});
      EXPECT_EQ(Part<QTreeView>(window, "PageTree")->currentIndex(), selected);
      EXPECT_EQ(Part<QPlainTextEdit>(window, "PageText")->toPlainText(), text);
      EXPECT_EQ(ShownCaption(), caption);
      EXPECT_EQ(TMainFormProbe::OpenDlg(window).InitialDir, QStringLiteral("/předtím"));
      EXPECT_EQ(TMainFormProbe::SaveDlg(window).InitialDir, QStringLiteral("/předtím"));
      if (command.Command == TCommand::Drop) {
        // A dropped file is listed before it loads, in the system's list too;
        // one that does not exist goes at once with the list's check.
        EXPECT_EQ(systemRecent_.value(systemRecent_.size() - 1), file.Path);
        QStringList expected = recent;
        if (!missing) expected.prepend(file.Path);
        EXPECT_EQ(RecentFiles(), expected);
      } else {
        EXPECT_EQ(RecentFiles(), recent);
      }
    }
}

TEST_F(FileCommands, AFailedSaveAsKeepsTheOldNames) {
  TMainForm& window = StartEdited();
  prompts_->SaveAnswers.push_back(Path(QStringLiteral("není/tu/kopie.fld")));
  Click(Command("SaveAsItem"));
  ASSERT_EQ(prompts_->Errors.size(), 1u);
  EXPECT_EQ(prompts_->Errors[0].Caption, QStringLiteral("Starý plán - Folion"));
  EXPECT_EQ(DocumentOf(window).FileName, Native(oldPath_));
  EXPECT_EQ(DocumentOf(window).Title, "Starý plán");
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_EQ(ShownCaption(), QStringLiteral("Starý plán - Folion"));
  EXPECT_EQ(TMainFormProbe::SaveDlg(window).InitialDir, QStringLiteral("/předtím"));
}

TEST_F(FileCommands, AFailedSaveKeepsTheFlags) {
  TMainForm& window = StartEdited();
  // As above: the journal's copy of the document done first.
  if (TDocumentJournal* journal = TMainFormProbe::Journal(window)) journal->Flush();
  ASSERT_TRUE(RemoveFolderOf(oldPath_));
  PressCtrl(*this, Qt::Key_S);
  EXPECT_EQ(prompts_->Errors.size(), 1u);
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_TRUE(DocumentOf(window).Named);
}

// ---------------------------------------------------------------------------
// Dropped files.

TEST_F(FileCommands, OnlyTheFirstLocalFileOfADropOpens) {
  const QString third = WriteDocument(QStringLiteral("třetí.fld"), {{"Třetí", {}}});
  struct TCase {
    const char* Name;
    QList<QUrl> Urls;
  };
  const TCase cases[] = {
      {"three files",
       {QUrl::fromLocalFile(newPath_), QUrl::fromLocalFile(oldPath_), QUrl::fromLocalFile(third)}},
      {"a web address first",
       {QUrl(QStringLiteral("https://example.com/a.fld")), QUrl::fromLocalFile(newPath_)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainForm& window = Start();
    Show();
    Drop(&window, c.Urls);
    EXPECT_EQ(DocumentOf(window).FileName, Native(newPath_));
    EXPECT_EQ(TreeGroups(), (QStringList{"Nová A", "Nová B"}));
  }
}

TEST_F(FileCommands, ADropOntoTheTreeOrTheTextOpensTheFileToo) {
  for (const bool onText : {false, true}) {
    SCOPED_TRACE(onText ? "text" : "tree");
    TMainForm& window = Start();
    Show();
    QWidget* target = onText ? Part<QPlainTextEdit>(window, "PageText")->viewport()
                             : Part<QTreeView>(window, "PageTree")->viewport();
    Drop(target, {QUrl::fromLocalFile(newPath_)});
    EXPECT_EQ(DocumentOf(window).FileName, Native(newPath_));
    EXPECT_EQ(Part<QPlainTextEdit>(window, "PageText")->toPlainText().contains(newPath_), false);
  }
}

TEST_F(FileCommands, ALongDroppedPathIsUsedWhole) {
  QString folder = dir_.path();
  while (folder.size() < 300) folder += QStringLiteral("/velmi dlouhá složka s poznámkami");
  const QString path = folder + QStringLiteral("/plán.fld");
  ASSERT_GT(path.size(), 259);
  QDir().mkpath(folder);
  ASSERT_TRUE(QFile::copy(newPath_, path));
  TMainForm& window = Start();
  Show();
  DropFile(path);
  EXPECT_TRUE(prompts_->Errors.empty());
  EXPECT_EQ(DocumentOf(window).FileName, Native(path));
  EXPECT_EQ(TMainFormProbe::OpenDlg(window).InitialDir, QDir::toNativeSeparators(folder));
}

TEST_F(FileCommands, ADragWithoutLocalFilesIsRefused) {
  TMainForm& window = Start();
  Show();
  QMimeData data;
  // The data carries both text and an address, but no local file, so there is nothing the window
  // could open.
  data.setText(QStringLiteral("jen text"));
  data.setUrls({QUrl(QStringLiteral("https://example.com/a.fld"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Cleared first, so that only the window's own handler could set the flag checked below.
  enter.ignore();
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
}  // namespace folion::testing
