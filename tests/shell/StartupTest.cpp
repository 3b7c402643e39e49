#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "ToolbarFrame.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

// The empty subclass gives these tests a suite name of their own. State such as prompts_, window_
// and dir_ comes from TWindowTest, and GoogleTest builds a fresh fixture object for each test.
class Startup : public TWindowTest {};

TEST_F(Startup, WithoutArgumentsANewDocument) {
  TMainForm& window = Start();
  EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
  EXPECT_FALSE(DocumentOf(window).Named);
  EXPECT_FALSE(DocumentOf(window).Modified);
  EXPECT_EQ(TreeGroups(), QStringList{"Skupina 1"});
  EXPECT_EQ(ShownCaption(), QStringLiteral("(beze jména) - Folion"));
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("(beze jména) - Folion"));
  EXPECT_TRUE(prompts_->Errors.empty());
  EXPECT_TRUE(window.acceptDrops());
}

TEST_F(Startup, TheFirstArgumentIsOpenedAsGivenFurtherOnesAreIgnored) {
  const QString plan = WriteDocument(QStringLiteral("Poznámky/plán.fld"),
                                     {{"Úkoly", {"Pondělí"}}, {"Nápady", {"Zahrada", "Dům"}}});
  const QString other = WriteDocument(QStringLiteral("jiný.fld"), {{"Jiná", {}}});
  TMainForm& window = Start({plan, other});
  EXPECT_EQ(DocumentOf(window).FileName, Native(plan));
  EXPECT_TRUE(DocumentOf(window).Named);
  EXPECT_FALSE(DocumentOf(window).Modified);
  EXPECT_EQ(TreeGroups(), (QStringList{"Úkoly", "Nápady"}));
  EXPECT_EQ(ShownCaption(), QStringLiteral("plán - Folion"));
  EXPECT_TRUE(prompts_->Errors.empty());
  EXPECT_EQ(RecentFiles(), QStringList{plan});
  EXPECT_EQ(systemRecent_, QStringList{plan});
  // Unlike Open, start-up leaves the dialogs where they were.
  EXPECT_EQ(TMainFormProbe::OpenDlg(window).InitialDir, QString());
  EXPECT_EQ(TMainFormProbe::SaveDlg(window).InitialDir, QString());
}

TEST_F(Startup, ARelativeArgumentIsKeptUnchanged) {
  WriteDocument(QStringLiteral("sub/plan.fld"), {{"Skupina", {"Strana"}}});
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  TMainForm& window = Start({QStringLiteral("sub/plan.fld")});
  QDir::setCurrent(previous);
  // Relative as given, in the system's form.
  EXPECT_EQ(DocumentOf(window).FileName, Native(QStringLiteral("sub/plan.fld")));
  EXPECT_EQ(TreeGroups(), QStringList{"Skupina"});
}

TEST_F(Startup, AnArgumentThatFailsToOpenShowsTheErrorThenANewDocument) {
  struct TCase {
    const char* Name;
    QString Path;
    QString Error;
  };
  QFile damaged(Path(QStringLiteral("poškozený.fld")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("QVFF0105 and then nothing useful");
  damaged.close();
  const TCase cases[] = {
      {"missing file", Path(QStringLiteral("chybí.fld")), QStringLiteral("File not found.")},
      {"damaged file", Path(QStringLiteral("poškozený.fld")),
       QStringLiteral("Soubor \"%1\" má chybný formát nebo je poškozen.")
           .arg(Path(QStringLiteral("poškozený.fld")))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetApplicationTitle(QStringLiteral("Folion"));
    TMainForm& window = Start({c.Path});
    ASSERT_EQ(prompts_->Errors.size(), 1u);
    EXPECT_EQ(prompts_->Errors[0].Caption, QStringLiteral("Folion"));
    EXPECT_EQ(prompts_->Errors[0].Text, c.Error);
    EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
    EXPECT_FALSE(DocumentOf(window).Named);
    EXPECT_FALSE(DocumentOf(window).Modified);
    EXPECT_EQ(DocumentOf(window).CurrentGroup, 0);
    EXPECT_EQ(DocumentOf(window).CurrentItem, 0);
    EXPECT_EQ(TreeGroups(), QStringList{"Skupina 1"});
    EXPECT_EQ(ShownCaption(), QStringLiteral("(beze jména) - Folion"));
    EXPECT_TRUE(window.acceptDrops());
    EXPECT_TRUE(Part<QPlainTextEdit>(window, "PageText")->isEnabled());
    EXPECT_TRUE(RecentFiles().isEmpty());
  }
}

TEST_F(Startup, TheAssociationCheckRunsAfterTheSettingsAndBeforeTheDocumentOpens) {
  const QString plan = WriteDocument(QStringLiteral("plan.fld"), {{"Skupina", {"Strana"}}});
  Start({plan});
  // The registry in memory has no file types, so the check finds them missing.
  ASSERT_EQ(checkDialogRuns_.size(), 1u);
  EXPECT_FALSE(checkDialogRuns_[0].WindowVisible);
  EXPECT_EQ(checkDialogRuns_[0].FileName, "");

  // Switched off, it stays off at the next start.
  Part<TFileAssociations>(*window_, "FileAssociations")->CheckOnAppStart = false;
  Start({plan});
  EXPECT_EQ(checkDialogRuns_.size(), 1u);
  EXPECT_FALSE(Part<TFileAssociations>(*window_, "FileAssociations")->CheckOnAppStart);
}

TEST_F(Startup, APortableCopyChecksNoAssociationUnlessAsked) {
  portable_ = true;
  TMainForm& window = Start();
  EXPECT_TRUE(checkDialogRuns_.empty());
  // The switch stays as it was for the installed program's next start.
  EXPECT_TRUE(Part<TFileAssociations>(window, "FileAssociations")->CheckOnAppStart);
  // Asked from the menu, the dialog comes.
  window.ToolsFileAssoc();
  EXPECT_EQ(checkDialogRuns_.size(), 1u);
}

TEST_F(Startup, SettingsOfTheLastRunAreInEffectAtTheNext) {
  const QString plan =
      WriteDocument(QStringLiteral("Poznámky/plán.fld"), {{"Skupina", {"Strana"}}});
  TMainForm& first = Start();
  Show();
  prompts_->OpenAnswers.push_back(plan);
  QTest::keyClick(&first, Qt::Key_O, Qt::ControlModifier);
  TMainFormProbe::OpenDlg(first).FilterIndex = 3;
  Part<QSplitter>(first, "Splitter1")->setSizes({230, first.width() - 230});
  Click(Command("StandardItem"));
  Click(Command("StatusBarItem"));
  ASSERT_FALSE(Part<QToolBar>(first, "StandardBar")->isVisible());
  first.close();

  TMainForm& second = Start();
  EXPECT_EQ(RecentFiles(), QStringList{plan});
  EXPECT_EQ(TMainFormProbe::OpenDlg(second).InitialDir, Path(QStringLiteral("Poznámky")));
  EXPECT_EQ(TMainFormProbe::SaveDlg(second).InitialDir, Path(QStringLiteral("Poznámky")));
  EXPECT_EQ(TMainFormProbe::OpenDlg(second).FilterIndex, 3);
  Show();
  EXPECT_EQ(Part<QTreeView>(second, "PageTree")->width(), 230);
  // The toolbar stays hidden, and its item says so; the status bar is back.
  EXPECT_FALSE(Part<QToolBar>(second, "StandardBar")->isVisible());
  EXPECT_FALSE(Command("StandardItem")->isChecked());
  EXPECT_TRUE(Part<QStatusBar>(second, "StatusBar")->isVisible());
  EXPECT_TRUE(Command("StatusBarItem")->isChecked());
}

TEST_F(Startup, TheFontAndColourOfTheFontDialogLastUntilTheNextRun) {
  const QString plan = WriteDocument(QStringLiteral("plán.fld"), {{"Skupina", {"První", "Druhá"}}});
  TMainForm& first = Start({plan});
  Show();
  QPlainTextEdit* text = Part<QPlainTextEdit>(first, "PageText");
  const auto textColor = [](const QPlainTextEdit* box) {
    return box->palette().color(QPalette::Active, QPalette::Text);
  };
  const TFontChoice applied{QFont(QStringLiteral("DejaVu Serif"), 20), QColor(0x80, 0, 0)};
  QFont font(QStringLiteral("DejaVu Sans"), 9);
  font.setItalic(true);
  const TFontChoice confirmed{font, QColor(0, 0, 0x80)};

  prompts_->FontAnswers.push_back({{applied}, std::nullopt});
  Click(Command("FontItem"));
  EXPECT_EQ(text->font(), applied.Font);
  EXPECT_EQ(textColor(text), applied.Color);

  prompts_->FontAnswers.push_back({{}, confirmed});
  Click(Command("FontItem"));
  ASSERT_EQ(prompts_->FontDialogs.size(), 2u);
  EXPECT_EQ(prompts_->FontDialogs[1], applied);
  EXPECT_EQ(text->font(), confirmed.Font);
  EXPECT_EQ(textColor(text), confirmed.Color);

  Click(Command("NextNodeItem"));
  ASSERT_EQ(text->toPlainText(), QStringLiteral("Text stránky Druhá"));
  EXPECT_EQ(textColor(text), confirmed.Color);
  EXPECT_FALSE(DocumentOf(first).Modified);
  first.close();

  TMainForm& second = Start({plan});
  const QPlainTextEdit* restored = Part<QPlainTextEdit>(second, "PageText");
  EXPECT_EQ(restored->font().family(), confirmed.Font.family());
  EXPECT_EQ(restored->font().pointSize(), 9);
  EXPECT_TRUE(restored->font().italic());
  EXPECT_EQ(textColor(restored), confirmed.Color);
  // The next dialog opens with them.
  prompts_->FontAnswers.push_back({{}, std::nullopt});
  Click(Command("FontItem"));
  ASSERT_EQ(prompts_->FontDialogs.size(), 1u);
  EXPECT_EQ(prompts_->FontDialogs[0].Color, confirmed.Color);
  EXPECT_EQ(prompts_->FontDialogs[0].Font.family(), confirmed.Font.family());
}

TEST_F(Startup, ACloseRequestWritesTheSettingsBeforeTheSaveQuestion) {
  const QString plan = WriteDocument(QStringLiteral("plán.fld"), {{"Skupina", {"Strana"}}});
  TMainForm& window = Start();
  Show();
  prompts_->OpenAnswers.push_back(plan);
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  TMainFormProbe::SaveDlg(window).FilterIndex = 2;
  QPlainTextEdit* text = Part<QPlainTextEdit>(window, "PageText");
  text->setFocus();
  QTest::keyClicks(text, QStringLiteral("upraveno"));
  prompts_->Answers.push_back(TPrompts::paCancel);
  window.close();
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  ASSERT_TRUE(window.isVisible());

  QSettings stored(QStringLiteral("Brenmoor Software"), QStringLiteral("Folion"));
  stored.beginGroup(QStringLiteral("1.10/MainForm"));
  EXPECT_EQ(stored.value(QStringLiteral("SaveDlg/FilterIndex")).toInt(), 2);
  EXPECT_EQ(stored.value(QStringLiteral("OpenDlg/InitialDir")).toString(), Folder());
  EXPECT_EQ(stored.value(QStringLiteral("MRUList")).toStringList(), QStringList{plan});
}

TEST_F(Startup, QuitWritesTheSettingsAfterTheSaveQuestionHasSavedTheFile) {
  TMainForm& window = Start();
  Show();
  QPlainTextEdit* text = Part<QPlainTextEdit>(window, "PageText");
  text->setFocus();
  QTest::keyClicks(text, QStringLiteral("zmena"));
  const QString saved = Path(QStringLiteral("Uloženo/nový.fld"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(saved).absolutePath()));
  prompts_->Answers.push_back(TPrompts::paYes);
  prompts_->SaveAnswers.push_back(saved);
  QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  ASSERT_EQ(prompts_->SaveDialogs.size(), 1u);
  EXPECT_FALSE(window.isVisible());
  window_.reset();

  QSettings stored(QStringLiteral("Brenmoor Software"), QStringLiteral("Folion"));
  stored.beginGroup(QStringLiteral("1.10/MainForm"));
  const QStringList recent = stored.value(QStringLiteral("MRUList")).toStringList();
  ASSERT_FALSE(recent.isEmpty());
  EXPECT_EQ(recent.front(), saved);
  const QString folder = QDir::toNativeSeparators(QFileInfo(saved).absolutePath());
  EXPECT_EQ(stored.value(QStringLiteral("OpenDlg/InitialDir")).toString(), folder);
  EXPECT_EQ(stored.value(QStringLiteral("SaveDlg/InitialDir")).toString(), folder);
}

// A window manager unmaps a floating toolbar together with its main window.
class TTakesTheToolbarDown final : public QObject {
 public:
  explicit TTakesTheToolbarDown(QToolBar& bar) : bar_(bar) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A docked bar is a child and disappears with its window; a floating one is a window itself
    // and needs its own hide. It then looks as if the user had switched it off, which must not be
    // what gets stored.
    if (event->type() == QEvent::Hide && bar_.isWindow()) bar_.hide();
    return QObject::eventFilter(watched, event);
  }

 private:
  QToolBar& bar_;
};

TEST_F(Startup, AToolbarFloatingAtTheEndIsVisibleAtTheNextStart) {
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "Konec" : "close request");
    TMainForm& first = Start();
    Show();
    QToolBar* bar = Part<QToolBar>(first, "StandardBar");
    const QRect floatedAt(first.frameGeometry().bottomRight() + QPoint(40, 40), QSize(400, 40));
    TFormSettings::ApplyToolbarLayout(first, *bar, {true, tdFloating, floatedAt});
    Settle();
    TTakesTheToolbarDown manager(*bar);
    first.installEventFilter(&manager);
    if (quit) {
      Click(Command("QuitItem"));
    } else {
      first.close();
    }
    ASSERT_FALSE(first.isVisible());
    window_.reset();

    TMainForm& next = Start();
    Show();
    Settle();
    EXPECT_TRUE(Part<QToolBar>(next, "StandardBar")->isFloating());
    EXPECT_TRUE(Part<QToolBar>(next, "StandardBar")->isVisible());
    EXPECT_TRUE(Command("StandardItem")->isChecked());
  }
}

TEST_F(Startup, TheToolbarStartsWhereTheLastRunLeftIt) {
  struct TCase {
    const char* Name;
    bool Floating;
    Qt::ToolBarArea Area;  // when docked
  };
  const TCase cases[] = {{"docked at the left", false, Qt::LeftToolBarArea},
                         {"floating", true, Qt::NoToolBarArea}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainForm& first = Start();
    Show();
    const QRect floatedAt(first.frameGeometry().bottomRight() + QPoint(40, 40), QSize(400, 40));
    TFormSettings::ApplyToolbarLayout(first, *Part<QToolBar>(first, "StandardBar"),
                                      c.Floating ? TToolbarLayout{true, tdFloating, floatedAt}
                                                 : TToolbarLayout{true, tdLeft, {}});
    Settle();
    const QPoint barAt = Part<QToolBar>(first, "StandardBar")->pos();
    first.close();

    // A run that ends before its window shows keeps the layout as it was.
    for (const bool shown : {false, true}) {
      SCOPED_TRACE(shown ? "shown" : "never shown");
      TMainForm& next = Start();
      QToolBar* bar = Part<QToolBar>(next, "StandardBar");
      // Part of the window: nothing of it is on the screen before the window.
      EXPECT_FALSE(bar->isVisible());
      if (!shown) continue;
      Show();
      Settle();
      EXPECT_TRUE(bar->isVisible());
      EXPECT_TRUE(Command("StandardItem")->isChecked());
      EXPECT_EQ(bar->isFloating(), c.Floating);
      EXPECT_EQ(Part<TToolbarFrame>(next, "FloatingCaption")->isVisible(), c.Floating);
      if (c.Floating) {
        EXPECT_EQ(bar->pos(), barAt);
      } else {
        EXPECT_EQ(next.toolBarArea(bar), c.Area);
      }
    }
  }
}

}  // namespace
}  // namespace folion::testing

namespace folion::testing {
namespace {

TEST_F(Startup, ARegistrationThatFailsAtTheStartIsShownAndTheWindowStillOpens) {
  // The user confirms the check dialog, but the file type cannot be written.
  checkDialogAnswer_ = QDialog::Accepted;
  prepareRegistry_ = [](TMemoryRegistry& registry) {
    registry.DenyWrite(QStringLiteral("Folion.Document"));
  };
  TMainForm& window = Start();
  ASSERT_EQ(checkDialogRuns_.size(), 1u);
  ASSERT_EQ(prompts_->Errors.size(), 1u);
  EXPECT_EQ(prompts_->Errors[0].Caption, QStringLiteral("Folion"));
  EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
  EXPECT_EQ(TreeGroups(), QStringList{"Skupina 1"});
}

}  // namespace
}  // namespace folion::testing
