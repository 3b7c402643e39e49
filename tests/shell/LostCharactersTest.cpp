// What the window says of characters a document cannot hold: a note in the
// status bar that stays, for the text box and the name editor alike.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextCursor>

#include "DocumentEditor.h"
#include "PageTreeView.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

class LostCharacters : public TWindowTest {
 protected:
  TMainForm& OpenOnePage() {
    TMainForm& window =
        Start({WriteDocument(QStringLiteral("znaky.fld"), {{"Skupina", {"Strana"}}})});
    Show();
    return window;
  }
  QPlainTextEdit* Box() { return Part<QPlainTextEdit>(*window_, "PageText"); }
  QLabel* Note() { return window_->findChild<QLabel*>(QStringLiteral("LostCharactersNote")); }
  std::string PageText() {
    const TAppDocument& doc = DocumentOf(*window_);
    return Cp1250ToUtf8(doc.Groups.Get(doc.CurrentGroup).Items.Get(doc.CurrentItem).Text);
  }
};

TEST_F(LostCharacters, APasteNamesWhatItLostUntilAnotherDocumentAndUndoesInOneStep) {
  OpenOnePage();
  ASSERT_NE(Note(), nullptr);
  EXPECT_FALSE(Note()->isVisible());
  const std::string before = PageText();
  Box()->setFocus();
  Box()->moveCursor(QTextCursor::Start);
  QApplication::clipboard()->setText(QString::fromUtf8("Šipka → smajlík 😀 Привет €"));
  Click(Command("PasteItem"));
  EXPECT_EQ(PageText(), "Šipka ? smajlík ? ?????? €" + before);
  ASSERT_TRUE(Note()->isVisible());
  const QString note = QString::fromUtf8(
      "Znaky, které dokument nemůže obsahovat, jsou uloženy jako „?“ (8 znaků): → (U+2192), 😀 "
      "(U+1F600), П (U+041F), р (U+0440), и (U+0438), …");
  EXPECT_EQ(Note()->text(),
            QString::fromUtf8("Nelze uložit 8 znaků, místo nich je „?“: → 😀 П р и …"));
  EXPECT_EQ(Note()->toolTip(), note);
  EXPECT_EQ(Note()->accessibleDescription(), note);

  // A hint of a command over it goes; the note stays.
  window_->statusBar()->showMessage(QStringLiteral("nápověda"));
  EXPECT_TRUE(Note()->isVisible());

  Click(Command("UndoItem"));
  EXPECT_EQ(PageText(), before);
  EXPECT_EQ(Box()->toPlainText(), QString::fromStdString(before));

  Click(Command("NewItem"));
  EXPECT_FALSE(Note()->isVisible());
}

TEST_F(LostCharacters, TheNameEditorShowsQuestionMarksAtOnceAndNamesWhatItLost) {
  OpenOnePage();
  Click(Command("RenameItem"));
  auto* name = qobject_cast<QLineEdit*>(OutlineOf(*window_).NameEditor());
  ASSERT_NE(name, nullptr);
  name->selectAll();
  name->insert(QString::fromUtf8("Ștefan Ж"));
  EXPECT_EQ(name->text(), QString::fromUtf8("Ştefan ?"));
  ASSERT_TRUE(Note()->isVisible());
  EXPECT_EQ(Note()->text(), QString::fromUtf8("Nelze uložit 1 znak, místo něj je „?“: Ж"));
  static_cast<TPageTreeView*>(Part<QTreeView>(*window_, "PageTree"))->CommitNameEditor();
  const TAppDocument& doc = DocumentOf(*window_);
  EXPECT_EQ(Cp1250ToUtf8(doc.Groups.Get(0).Items.Get(0).Name), "Ştefan ?");
}

}  // namespace
}  // namespace folion::testing
