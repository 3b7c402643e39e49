#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <filesystem>

#include "CodePage1250.h"
#include "DocumentSession.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

// What the window does with journals, kept versions and files changed by
// another program.
class Recovery : public TWindowTest {
 protected:
  // The folder shared by the simulated killed program and the windows started afterwards; sharing
  // it is what lets a window find the journal.
  std::string State() const { return Native(dir_.filePath(QStringLiteral(".state"))); }

  // A program that typed into the document at path (or a new one) and was
  // killed before saving.
  void CrashWhileTyping(const QString& path, const std::string& typed) {
    TAppDocument doc;
    TDocumentEditor editor(doc);
    TDocumentSession session(editor, State(), nullptr);
    if (path.isEmpty()) {
      doc.SetFileName(TMainForm::NewDocumentName());
      editor.Reset([](TAppDocument& d) { d.New(); });
      editor.MarkSaved(false);
      session.Created();
    } else {
      doc.SetFileName(Native(path));
      editor.Reset([](TAppDocument& d) { d.Load(); });
      editor.MarkSaved(true);
      session.Loaded();
    }
    const auto at = static_cast<std::int32_t>(doc.Groups.Get(0).Items.Get(0).Text.size());
    editor.ReplaceText({{0, 0}, at, 0, Utf8ToCp1250(typed), TTextInput::tiTyping});
  }

  std::string FirstPageText() {
    return Cp1250ToUtf8(DocumentOf(*window_).Groups.Get(0).Items.Get(0).Text);
  }

  // Lists the journals that can still be offered. Subfolders are not searched, so those set aside
  // under "discarded" are not counted here.
  QStringList Journals() const {
    return QDir(dir_.filePath(QStringLiteral(".state/recovery")))
        .entryList({QStringLiteral("*.journal")}, QDir::Files);
  }
  QStringList Discarded() const {
    return QDir(dir_.filePath(QStringLiteral(".state/recovery/discarded")))
        .entryList({QStringLiteral("*.journal")}, QDir::Files);
  }
};

TEST_F(Recovery, AtStartTheJournalOfAKilledProgramIsOfferedBack) {
  const QString path = WriteDocument(QStringLiteral("poznámky.fld"), {{"Skupina", {"Strana"}}});
  CrashWhileTyping(path, " a ještě tohle");
  startAnswers_ = {TPrompts::paYes};
  TMainForm& window = Start();
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_EQ(prompts_->Questions[0].Caption, "Folion");
  // Shown as the system writes paths.
  EXPECT_TRUE(prompts_->Questions[0].Text.contains(QDir::toNativeSeparators(path)))
      << prompts_->Questions[0].Text.toStdString();
  EXPECT_TRUE(prompts_->Questions[0].Text.contains(QStringLiteral("Obnovit je?")));
  EXPECT_EQ(FirstPageText(), "Text stránky Strana a ještě tohle");
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_TRUE(DocumentOf(window).Named);
  EXPECT_EQ(QFileInfo(QString::fromStdString(DocumentOf(window).FileName)), QFileInfo(path));
  EXPECT_FALSE(EditingOf(window).CanUndo());
  // A save ends the journal.
  Click(Command("SaveItem"));
  EXPECT_TRUE(Journals().isEmpty());
  EXPECT_FALSE(DocumentOf(window).Modified);
}

TEST_F(Recovery, NeDiscardsStornoLeavesForLater) {
  CrashWhileTyping({}, "nikdy neuloženo");
  // Three starts on one journal: Storno keeps it and opens an empty document, "Ne" moves it to the
  // discarded ones, and the third start has nothing left to ask about.
  startAnswers_ = {TPrompts::paCancel};
  Start();
  EXPECT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_EQ(Journals().size(), 1);
  EXPECT_EQ(FirstPageText(), "");
  // Offered again at the next start; "Ne" sets it aside for 7 days.
  startAnswers_ = {TPrompts::paNo};
  Start();
  EXPECT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_TRUE(Journals().isEmpty());
  EXPECT_EQ(Discarded().size(), 1);
  Start();
  EXPECT_TRUE(prompts_->Questions.empty());
}

TEST_F(Recovery, AChangedFileGivesTheRecoveredStateAsANewDocument) {
  const QString path = WriteDocument(QStringLiteral("sdílený.fld"), {{"Skupina", {"Strana"}}});
  CrashWhileTyping(path, " moje");
  WriteDocument(QStringLiteral("sdílený.fld"), {{"Cizí", {"Jiná"}}});
  const QByteArray theirs = FileBytes(path);
  startAnswers_ = {TPrompts::paYes};
  TMainForm& window = Start({path});
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_EQ(FirstPageText(), "Text stránky Strana moje");
  EXPECT_FALSE(DocumentOf(window).Named);
  EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_EQ(FileBytes(path), theirs);
}

TEST_F(Recovery, StartedWithADocumentOnlyItsOwnJournalsAreOffered) {
  const QString asked = WriteDocument(QStringLiteral("zadaný.fld"), {{"Zadaný", {"Strana"}}});
  const QString other = WriteDocument(QStringLiteral("jiný.fld"), {{"Jiný", {"Strana"}}});
  CrashWhileTyping(other, " cizí");
  CrashWhileTyping({}, "nepojmenovaný");
  startAnswers_ = {TPrompts::paYes, TPrompts::paYes};
  TMainForm& window = Start({asked});
  EXPECT_TRUE(prompts_->Questions.empty());
  EXPECT_EQ(DocumentGroups(), QStringList{QStringLiteral("Zadaný")});
  EXPECT_TRUE(DocumentOf(window).Named);
  EXPECT_EQ(Journals().size(), 2) << "left for a start without a document";
  // Its own journal is offered: that of a window that held it and crashed.
  window_.reset();
  CrashWhileTyping(asked, " moje");
  startAnswers_ = {TPrompts::paYes};
  Start({asked});
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_EQ(FirstPageText(), "Text stránky Strana moje");
}

TEST_F(Recovery, AJournalThatCannotBeReplayedIsToldInCzech) {
  const QString path = WriteDocument(QStringLiteral("ztracený.fld"), {{"Skupina", {"Strana"}}});
  CrashWhileTyping(path, " moje");
  // The file replaced and the journal's copy of it gone.
  WriteDocument(QStringLiteral("ztracený.fld"), {{"Cizí", {"Jiná"}}});
  QDir recovery(dir_.filePath(QStringLiteral(".state/recovery")));
  // The journal holds changes, and these need the document they were made in. With the file
  // replaced, the copy beside the journal is the last source of it, and removing that makes the
  // replay fail.
  for (const QString& base : recovery.entryList({QStringLiteral("*.base*")}, QDir::Files))
    ASSERT_TRUE(recovery.remove(base));
  startAnswers_ = {TPrompts::paYes};
  Start();
  ASSERT_EQ(prompts_->Errors.size(), 1u);
  const QString text = prompts_->Errors[0].Text;
  EXPECT_TRUE(text.contains(QStringLiteral("chybí kopie dokumentu"))) << text.toStdString();
  // The user is told in Czech, so a word from the program's internal, English message must not get
  // into the text.
  EXPECT_FALSE(text.contains(QStringLiteral("journal"))) << text.toStdString();
  EXPECT_EQ(Discarded().size(), 1);
}

TEST_F(Recovery, OfferedWhenTheDocumentIsOpened) {
  const QString path = WriteDocument(QStringLiteral("později.fld"), {{"Skupina", {"Strana"}}});
  Start();
  // Another window on this document was killed meanwhile.
  CrashWhileTyping(path, " z jiného okna");
  prompts_->OpenAnswers = {path};
  prompts_->Answers = {TPrompts::paYes};
  Click(Command("OpenItem"));
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_EQ(FirstPageText(), "Text stránky Strana z jiného okna");
  EXPECT_TRUE(DocumentOf(*window_).Named);
}

TEST_F(Recovery, SaveAsksWhenAnotherProgramChangedTheFile) {
  const QString path = WriteDocument(QStringLiteral("dva.fld"), {{"Skupina", {"Strana"}}});
  const struct {
    const char* name;
    bool change;  // else only touched
    std::deque<TPrompts::TAnswer> answers;
    std::deque<std::optional<QString>> saveAs;
    bool overwritten;
  } cases[] = {
      {"touched only: no question", false, {}, {}, true},
      {"Ano overwrites", true, {TPrompts::paYes}, {}, true},
      {"Ne saves as", true, {TPrompts::paNo}, {Path(QStringLiteral("jinam.fld"))}, false},
      {"Storno does nothing", true, {TPrompts::paCancel}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDocument(QStringLiteral("dva.fld"), {{"Skupina", {"Strana"}}});
    TMainForm& window = Start({path});
    // Something unsaved for Save to write.
    EditingOf(window).ReplaceText({{0, 0}, 0, 0, "x", TTextInput::tiTyping});
    if (c.change) {
      WriteDocument(QStringLiteral("dva.fld"), {{"Cizí", {"Jiná"}}});
    } else {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                   QFileDevice::FileModificationTime));
    }
    const QByteArray before = FileBytes(path);
    prompts_->Answers = c.answers;
    prompts_->SaveAnswers = c.saveAs;
    Click(Command("SaveItem"));
    EXPECT_EQ(prompts_->Questions.size(), c.answers.size());
    EXPECT_EQ(FileBytes(path) != before, c.overwritten);
    EXPECT_EQ(DocumentGroups(), QStringList{QStringLiteral("Skupina")});
  }
}

TEST_F(Recovery, TwoWindowsOnOneFileTheSecondSaveAsks) {
  const QString path = WriteDocument(QStringLiteral("spolu.fld"), {{"Skupina", {"Strana"}}});
  TMainForm& first = Start({path});
  // The second is opened although the first has the file ("Přesto").
  auto secondPrompts = std::make_unique<TScriptedPrompts>();
  secondPrompts->ChoiceAnswers = {1};
  TScriptedPrompts& asked = *secondPrompts;
  TMainForm second(std::move(secondPrompts), [&] {
    TMainFormOptions options;
    options.Arguments = {path};
    options.Registry = std::make_unique<TMemoryRegistry>();
    options.CheckDialogRunner = [](TCheckForm&) { return static_cast<int>(QDialog::Rejected); };
    options.RecentDocuments = std::make_unique<TRecordedRecentDocuments>(systemRecent_);
    options.StateFolder = dir_.filePath(QStringLiteral(".state"));
    return options;
  }());
  ASSERT_EQ(asked.Choices.size(), 1u);
  EXPECT_FALSE(TMainFormProbe::ReadOnly(second));
  EditingOf(second).ReplaceText({{0, 0}, 0, 0, "x", TTextInput::tiTyping});
  second.FileSave();
  EditingOf(first).ReplaceText({{0, 0}, 0, 0, "y", TTextInput::tiTyping});
  prompts_->Answers = {TPrompts::paCancel};
  first.FileSave();
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_TRUE(prompts_->Questions[0].Text.contains(QStringLiteral("změnil jiný program")));
  EXPECT_EQ(prompts_->Questions[0].Default, TPrompts::paCancel) << "Enter overwrites nothing";
}

TEST_F(Recovery, APreviousVersionOpensAsANewDocument) {
  const QString path = WriteDocument(QStringLiteral("verze.fld"), {{"První", {"Strana"}}});
  TMainForm& window = Start({path});
  const QByteArray first = FileBytes(path);
  // The journal's thread copies the document just opened; on Windows a save
  // replacing the file while that copy reads it fails.
  if (TDocumentJournal* journal = TMainFormProbe::Journal(window)) journal->Flush();
  EditingOf(window).Rename({0, -1}, Utf8ToCp1250("Druhá"));
  Click(Command("SaveItem"));
  // Cancelled: nothing happens.
  prompts_->ListAnswers = {std::nullopt};
  Click(Command("VersionsItem"));
  ASSERT_EQ(prompts_->Lists.size(), 1u);
  ASSERT_EQ(prompts_->Lists[0].size(), 1);
  EXPECT_TRUE(prompts_->Lists[0][0].endsWith(QStringLiteral(" B")));
  EXPECT_TRUE(prompts_->Lists[0][0].contains(
      QLocale(QLocale::Czech).toString(static_cast<qulonglong>(first.size()))));
  prompts_->ListAnswers = {0};
  Click(Command("VersionsItem"));
  EXPECT_EQ(DocumentGroups(), QStringList{QStringLiteral("První")});
  EXPECT_FALSE(DocumentOf(window).Named);
  EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
  EXPECT_NE(FileBytes(path), first) << "the document file stays as saved";
}

TEST_F(Recovery, TheWindowsChangesAreJournaledUntilGivenUp) {
  const struct {
    const char* name;
    std::function<void(Recovery&)> giveUp;
  } cases[] = {
      {"Ne at the close", [](Recovery& t) { t.window_->close(); }},
      {"New", [](Recovery& t) { Click(t.Command("NewItem")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& window = Start();
    EditingOf(window).ReplaceText({{0, 0}, 0, 0, "x", TTextInput::tiTyping});
    ASSERT_TRUE(TMainFormProbe::Session(window)->Journal().Flush());
    EXPECT_EQ(Journals().size(), 1);
    prompts_->Answers = {TPrompts::paNo};
    c.giveUp(*this);
    EXPECT_TRUE(Journals().empty());
  }
}

TEST_F(Recovery, TheDocumentThatComesAfterNeIsNotWrittenIntoTheOldJournal) {
  const QString other = WriteDocument(QStringLiteral("jiný.fld"), {{"Jiná", {"Strana"}}});
  const struct {
    const char* name;
    const char* command;
    QStringList groups;
  } cases[] = {
      {"Open", "OpenItem", {QStringLiteral("Jiná")}},
      {"New", "NewItem", {QStringLiteral("Skupina 1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& window = Start();
    EditingOf(window).ReplaceText({{0, 0}, 0, 0, "x", TTextInput::tiTyping});
    ASSERT_TRUE(TMainFormProbe::Session(window)->Journal().Flush());
    ASSERT_EQ(Journals().size(), 1);
    // A second name of the journal shows what is still written into it.
    const std::string watched = Native(dir_.filePath(QStringLiteral("watched.journal")));
    QFile::remove(QString::fromStdString(watched));
    std::filesystem::create_hard_link(
        Native(dir_.filePath(QStringLiteral(".state/recovery/") + Journals()[0])), watched);
    const std::size_t records = ReadJournal(watched).Records.size();
    prompts_->Answers = {TPrompts::paNo};
    prompts_->OpenAnswers = {other};
    Click(Command(c.command));
    EXPECT_EQ(DocumentGroups(), c.groups);
    EXPECT_TRUE(Journals().isEmpty());
    EXPECT_EQ(ReadJournal(watched).Records.size(), records);
  }
}

TEST_F(Recovery, AJournalThatCannotBeWrittenIsToldOnceAndEditingGoesOn) {
  QFile blocker(dir_.filePath(QStringLiteral(".state")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TMainForm& window = Start();
  for (int i = 0; i < 5; ++i) {
    EditingOf(window).ReplaceText({{0, 0}, i, 0, "x", TTextInput::tiTyping});
    Settle();
  }
  // No box in the middle of typing: a note in the status bar, in Czech only.
  EXPECT_TRUE(prompts_->Errors.empty());
  const auto* note = window.findChild<QLabel*>(QStringLiteral("RecoveryOffNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isHidden());
  EXPECT_EQ(note->text(), QStringLiteral("Obnova po pádu nefunguje"));
  EXPECT_TRUE(note->toolTip().contains(QStringLiteral("obnovu po pádu")));
  EXPECT_FALSE(note->toolTip().contains(QStringLiteral("directory")))
      << note->toolTip().toStdString();
  EXPECT_EQ(window.statusBar()->currentMessage(), note->toolTip());
  EXPECT_EQ(FirstPageText(), "xxxxx");
}

}  // namespace
}  // namespace folion::testing

namespace folion::testing {
namespace {

TEST_F(Recovery, AJournalOfANewerProgramIsLeftWithANote) {
  CrashWhileTyping({}, "z novější verze");
  ASSERT_EQ(Journals().size(), 1);
  const QString journal = dir_.filePath(QStringLiteral(".state/recovery/") + Journals()[0]);
  QFile file(journal);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  bytes[8] = static_cast<char>(kJournalVersion + 1);
  file.seek(0);
  file.write(bytes);
  file.close();
  TMainForm& window = Start();
  EXPECT_TRUE(prompts_->Questions.empty()) << "nothing to offer or to discard";
  EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("novější verze")))
      << window.statusBar()->currentMessage().toStdString();
  EXPECT_EQ(Journals().size(), 1);
  EXPECT_TRUE(Discarded().isEmpty());
  EXPECT_EQ(FileBytes(journal), bytes);
}

TEST_F(Recovery, ADamagedVersionIsShownSoAndNotOpened) {
  const QString path = WriteDocument(QStringLiteral("verze.fld"), {{"První", {"Strana"}}});
  TMainForm& window = Start({path});
  if (TDocumentJournal* journal = TMainFormProbe::Journal(window)) journal->Flush();
  EditingOf(window).Rename({0, -1}, Utf8ToCp1250("Druhá"));
  Click(Command("SaveItem"));
  const std::vector<TKeptVersion> versions = TMainFormProbe::Session(window)->Versions();
  ASSERT_EQ(versions.size(), 1u);
  // What a full disk leaves of a copy.
  std::filesystem::resize_file(versions[0].Path, versions[0].Size / 2);
  prompts_->ListAnswers = {0};
  Click(Command("VersionsItem"));
  ASSERT_EQ(prompts_->Lists.size(), 1u);
  ASSERT_EQ(prompts_->Lists[0].size(), 1);
  EXPECT_TRUE(prompts_->Lists[0][0].endsWith(QStringLiteral("(poškozená)")));
  ASSERT_EQ(prompts_->Errors.size(), 1u);
  EXPECT_TRUE(prompts_->Errors[0].Text.contains(QStringLiteral("je poškozená")));
  EXPECT_EQ(DocumentGroups(), QStringList{QStringLiteral("Druhá")});
  EXPECT_TRUE(DocumentOf(window).Named);
}

}  // namespace
}  // namespace folion::testing

namespace folion::testing {
namespace {

TEST_F(Recovery, TheVersionsBudgetComesFromTheSettings) {
  {
    QSettings stored(QStringLiteral("Brenmoor Software"), QStringLiteral("Folion"));
    stored.beginGroup(QStringLiteral("1.10/MainForm"));
    stored.setValue(QStringLiteral("Versions/PerDocumentMB"), 3);
    stored.setValue(QStringLiteral("Versions/TotalMB"), 5);
    stored.setValue(QStringLiteral("Versions/FreeMarginMB"), 0);
  }
  TMainForm& window = Start();
  ASSERT_NE(TMainFormProbe::Session(window), nullptr);
  const TVersionBudget& budget = TMainFormProbe::Session(window)->Store().Budget();
  EXPECT_EQ(budget.PerDocument, std::uint64_t{3} << 20);
  EXPECT_EQ(budget.Total, std::uint64_t{5} << 20);
  EXPECT_EQ(budget.FreeMargin, 0u);
}

}  // namespace
}  // namespace folion::testing

namespace folion::testing {
namespace {

TEST_F(Recovery, AVersionThatCannotBeKeptIsSaidAndTheSaveGoesOn) {
  const QString path = WriteDocument(QStringLiteral("plný.fld"), {{"Skupina", {"Strana"}}});
  TMainForm& window = Start({path});
  if (TDocumentJournal* journal = TMainFormProbe::Journal(window)) journal->Flush();
  // Where the versions' folder should be, a file: nothing can be kept.
  QDir().mkpath(dir_.filePath(QStringLiteral(".state")));
  QFile blocker(dir_.filePath(QStringLiteral(".state/versions")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EditingOf(window).Rename({0, -1}, Utf8ToCp1250("Jiná"));
  const QByteArray before = FileBytes(path);
  Click(Command("SaveItem"));
  EXPECT_NE(FileBytes(path), before) << "saved all the same";
  EXPECT_FALSE(DocumentOf(window).Modified);
  EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("nepodařilo uchovat")))
      << window.statusBar()->currentMessage().toStdString();
}

}  // namespace
}  // namespace folion::testing
