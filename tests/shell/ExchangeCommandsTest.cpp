#include <QPlainTextEdit>
#include <QStatusBar>

#include "ExchangeFiles.h"
#include "PageTreeView.h"
#include "TextImport.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

class ExchangeCommands : public TWindowTest {
 public:
  TMainForm& StartEdited() {
    path_ = WriteDocument(QStringLiteral("Plán.fld"), {{"Skupina A", {"Strana A1", "Strana A2"}},
                                                       {"Skupina B", {"Strana B1"}}});
    TMainForm& window = Start({path_});
    Show();
    QPlainTextEdit* text = Part<QPlainTextEdit>(window, "PageText");
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("upraveno "));
    EXPECT_TRUE(DocumentOf(window).Modified);
    return window;
  }

  // Names of the groups and pages of what a file imports as, "G/P".
  static QStringList Records(const TFLDGroups& groups) {
    QStringList names;
    for (std::int32_t g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      names << QString::fromStdString(Cp1250ToUtf8(group.Name));
      for (std::int32_t i = 0; i < group.Items.Count(); ++i)
        names << QString::fromStdString(Cp1250ToUtf8(group.Name) + "/" +
                                        Cp1250ToUtf8(group.Items.Get(i).Name));
    }
    return names;
  }

  QString path_;
};

TEST_F(ExchangeCommands, ExportWritesTheScopeAndLeavesTheDocumentAlone) {
  struct TCase {
    int Scope;
    const char* File;
    QStringList Records;  // as read back
  };
  const TCase cases[] = {
      {0,
       "celý.md",
       {"Skupina A", "Skupina A/Strana A1", "Skupina A/Strana A2", "Skupina B",
        "Skupina B/Strana B1"}},
      // The document opens on its last page, where the edit went.
      {1, "skupina.opml", {"Skupina B", "Skupina B/Strana B1"}},
      {2, "strana.txt", {"", "/Strana B1"}},
  };
  TMainForm& window = StartEdited();
  Part<TRecentFiles>(window, "RecentFiles")->SetFiles({path_});
  const QString caption = ShownCaption();
  // What was typed reaches the document (as any command makes it).
  OutlineOf(window).CommitText();
  const std::string before = DocumentOf(window).Groups.Get(1).Items.Get(0).Text;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    prompts_->ScopeAnswers.push_back(c.Scope);
    // As Qt's dialogs give it, with "/" on every system.
    prompts_->ExportAnswers.push_back(dir_.filePath(QString::fromUtf8(c.File)));
    Click(Command("ExportItem"));
    EXPECT_TRUE(prompts_->Errors.empty());
    // The page of the edit is selected: every scope was offered.
    EXPECT_EQ(prompts_->ScopeDialogs.back(), 2);
    EXPECT_EQ(Records(ImportFile(Native(Path(QString::fromUtf8(c.File)))).Groups), c.Records);
    EXPECT_EQ(DocumentOf(window).FileName, Native(path_));
    EXPECT_TRUE(DocumentOf(window).Modified);
    EXPECT_TRUE(DocumentOf(window).Named);
    EXPECT_EQ(DocumentOf(window).Groups.Get(1).Items.Get(0).Text, before);
    EXPECT_EQ(RecentFiles(), QStringList{path_});
    EXPECT_EQ(ShownCaption(), caption);
    // The path in the system's form.
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(Path(QString::fromUtf8(c.File))))
        << window.statusBar()->currentMessage().toStdString();
  }
  // The dialog suggests the document's name in the format used last.
  EXPECT_EQ(prompts_->ExportDialogs.front().FileName, QStringLiteral("Plán.txt"));
}

TEST_F(ExchangeCommands, ExportFormatFollowsTheFilterWhenTheNameHasNoKnownExtension) {
  TMainForm& window = StartEdited();
  TMainFormProbe::ExportDlg(window).FilterIndex = 3;  // HTML
  prompts_->ScopeAnswers.push_back(0);
  prompts_->ExportAnswers.push_back(Path(QStringLiteral("výstup.v2")));
  Click(Command("ExportItem"));
  EXPECT_TRUE(FileBytes(Path(QStringLiteral("výstup.v2"))).startsWith("<!DOCTYPE html>"));
}

TEST_F(ExchangeCommands, ExportNeverOverwritesTheOpenDocument) {
  TMainForm& window = StartEdited();
  const QByteArray before = FileBytes(path_);
  prompts_->ScopeAnswers.push_back(0);
  prompts_->ExportAnswers.push_back(path_);
  Click(Command("ExportItem"));
  ASSERT_EQ(prompts_->Errors.size(), 1U);
  EXPECT_TRUE(prompts_->Errors[0].Text.contains(QStringLiteral("nemůže přepsat")));
  EXPECT_EQ(FileBytes(path_), before);
  EXPECT_TRUE(DocumentOf(window).Modified);
}

TEST_F(ExchangeCommands, CancelledExportWritesNothing) {
  for (const bool atScope : {true, false}) {
    SCOPED_TRACE(atScope ? "scope" : "file");
    StartEdited();
    prompts_->ScopeAnswers.push_back(atScope ? std::nullopt : std::optional<int>(0));
    if (!atScope) prompts_->ExportAnswers.push_back(std::nullopt);
    Click(Command("ExportItem"));
    EXPECT_TRUE(prompts_->ExportAnswers.empty());
    EXPECT_EQ(prompts_->ExportDialogs.size(), atScope ? 0U : 1U);
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files), QStringList{QStringLiteral("Plán.fld")});
  }
}

TEST_F(ExchangeCommands, ImportOpensANewUnnamedDocumentAfterTheSaveQuestion) {
  TMainForm& window = StartEdited();
  Part<TRecentFiles>(window, "RecentFiles")->SetFiles({path_});
  const QString opml = Path(QStringLiteral("cizí.opml"));
  {
    QFile file(opml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<opml version=\"2.0\"><body><outline text=\"Rodič\"><outline text=\"Dítě\">"
        "<outline text=\"Vnuk\" _note=\"text\"/></outline></outline></body></opml>");
  }
  prompts_->Answers.push_back(TPrompts::paNo);
  prompts_->ImportAnswers.push_back(opml);
  Click(Command("ImportItem"));
  ASSERT_TRUE(prompts_->Errors.empty());
  EXPECT_EQ(prompts_->Questions.size(), 1U);
  EXPECT_EQ(Records(DocumentOf(window).Groups),
            (QStringList{"Rodič", "Rodič/Dítě", "Rodič/Dítě / Vnuk"}));
  EXPECT_EQ(TreeGroups(), QStringList{QStringLiteral("Rodič")});
  EXPECT_FALSE(DocumentOf(window).Named);
  EXPECT_EQ(DocumentOf(window).FileName, TMainForm::NewDocumentName());
  // Kept in no Folion file yet.
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_EQ(RecentFiles(), QStringList{path_});
  EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("Rodič / Dítě")));
}

TEST_F(ExchangeCommands, BadImportShowsWhereAndKeepsTheDocument) {
  TMainForm& window = StartEdited();
  const QString bad = Path(QStringLiteral("zlý.opml"));
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<opml>\n<body>\n<outline text=\"a\">\n</body>");
  }
  prompts_->Answers.push_back(TPrompts::paNo);
  prompts_->ImportAnswers.push_back(bad);
  Click(Command("ImportItem"));
  ASSERT_EQ(prompts_->Errors.size(), 1U);
  EXPECT_TRUE(prompts_->Errors[0].Text.contains(QStringLiteral("řádek 4")))
      << prompts_->Errors[0].Text.toStdString();
  EXPECT_EQ(DocumentOf(window).FileName, Native(path_));
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_EQ(TreeGroups(), (QStringList{"Skupina A", "Skupina B"}));
}

TEST_F(ExchangeCommands, ADraggedRecordCarriesItsPlainText) {
  TMainForm& window = StartEdited();
  auto* tree = qobject_cast<TPageTreeView*>(Part<QTreeView>(window, "PageTree"));
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->DragText);
  const std::string page = tree->DragText().toStdString();
  EXPECT_EQ(ReadTextImport(page, "x").Groups.Get(0).Items.Get(0).Name, "Strana B1");
  EXPECT_NE(page.find("upraveno"), std::string::npos) << page;
  tree->setCurrentIndex(tree->model()->index(0, 0));
  const TImportResult group = ReadTextImport(tree->DragText().toStdString(), "x");
  EXPECT_EQ(Records(group.Groups),
            (QStringList{"Skupina A", "Skupina A/Strana A1", "Skupina A/Strana A2"}));
}

}  // namespace
}  // namespace folion::testing
