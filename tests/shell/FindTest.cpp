// The find commands in the window: the find bar, replace, the results panel
// and what follows edits.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "DocumentEditor.h"
#include "FindBar.h"
#include "SearchPanel.h"
#include "TextSearch.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

struct TPageContent {
  std::string Name;
  std::string Text;  // UTF-8, lines ending in CR LF
};
struct TFindGroup {
  std::string Name;
  std::vector<TPageContent> Pages;
};

class Find : public TWindowTest {
 protected:
  // Opens a document of these groups with the first page of the first group
  // selected, and shows the window.
  TMainForm& Open(const std::vector<TFindGroup>& groups) {
    TAppDocument document;
    for (const TFindGroup& wanted : groups) {
      auto group = std::make_unique<TFLDGroup>();
      group->Name = Utf8ToCp1250(wanted.Name);
      group->Expanded = true;
      for (const TPageContent& page : wanted.Pages) {
        auto item = std::make_unique<TFLDItem>();
        item->Name = Utf8ToCp1250(page.Name);
        item->Text = Utf8ToCp1250(page.Text);
        group->Items.Add(std::move(item));
      }
      document.Groups.Add(std::move(group));
    }
    document.CurrentGroup = 0;
    document.CurrentItem = 0;
    const QString path = Path(QStringLiteral("hledani.fld"));
    document.SetFileName(Native(path));
    document.Save();
    TMainForm& window = Start({path});
    Show();
    return window;
  }

  // The usual notebook: "červená" in six places, one of them a page's name.
  TMainForm& OpenNotebook() {
    return Open({{"Výlety",
                  {{"Červená stezka",
                    "Červená stezka vede lesem.\r\nPak k červené chatě.\r\nCervena je vidět."},
                   {"Modrá", "Nic červeného."}}},
                 {"Nákupy", {{"Seznam", "mléko\r\nčervená paprika"}}}});
  }

  QPlainTextEdit* Box() { return Part<QPlainTextEdit>(*window_, "PageText"); }
  TFindBar& Bar() { return *Part<TFindBar>(*window_, "FindBar"); }
  TSearchPanel& Panel() {
    return *static_cast<TSearchPanel*>(Part<QDockWidget>(*window_, "SearchDock")->widget());
  }
  TDocumentEditor& Editing() { return OutlineOf(*window_).Editing(); }
  TPosition Position() {
    return {DocumentOf(*window_).CurrentGroup, DocumentOf(*window_).CurrentItem};
  }
  QString Selected() { return Box()->textCursor().selectedText(); }
  std::string Text(std::int32_t group, std::int32_t item) {
    return Cp1250ToUtf8(FieldOf(DocumentOf(*window_).Groups, {group, item}, sfText));
  }
  QStringList Rows() {
    QStringList rows;
    const QAbstractItemModel* model = Panel().ResultsList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      rows << model->index(row, 0).data().toString();
    return rows;
  }
  void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
  }
};

TEST_F(Find, TheBarSearchesAsOneTypesAndWrapsAtTheEndOfThePage) {
  OpenNotebook();
  Click(Command("FindItem"));
  ASSERT_TRUE(Bar().isVisible());
  EXPECT_FALSE(Bar().ReplaceShown());
  EXPECT_TRUE(Bar().FindEdit()->hasFocus());
  QTest::keyClicks(Bar().FindEdit(), QStringLiteral("cervena"));
  // The first hit is selected; case and diacritics are ignored by default.
  EXPECT_EQ(Selected(), QStringLiteral("Červená"));
  EXPECT_EQ(Bar().Info(), QStringLiteral("2 výskyty na stránce"));
  Press(Bar().FindEdit(), Qt::Key_Return);
  EXPECT_EQ(Selected(), QStringLiteral("Cervena"));
  EXPECT_EQ(Box()->textCursor().selectionStart(), 48);  // line 3, one position per break
  Press(Bar().FindEdit(), Qt::Key_Return);
  EXPECT_EQ(Box()->textCursor().selectionStart(), 0);
  EXPECT_TRUE(Bar().Info().contains(QStringLiteral("od začátku"))) << Bar().Info().toStdString();
  Press(Bar().FindEdit(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Box()->textCursor().selectionStart(), 48);
  EXPECT_TRUE(Bar().Info().contains(QStringLiteral("od konce"))) << Bar().Info().toStdString();

  // Matching diacritics leaves the one written without them.
  Bar().MatchDiacriticsBox()->setChecked(true);
  EXPECT_EQ(Bar().Info(), QStringLiteral("1 výskyt na stránce"));
  Bar().FindEdit()->setText(QStringLiteral("zelená"));
  EXPECT_EQ(Bar().Info(), QStringLiteral("Nenalezeno"));

  Press(Bar().FindEdit(), Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_TRUE(Box()->hasFocus());
}

// Each field offers its clear button once it is shown. Before, the hidden bar
// and panel have none: looking its picture up is left out of the start.
TEST_F(Find, TheFieldsHaveAClearButtonOnceShown) {
  OpenNotebook();
  struct TField {
    const char* name;
    QAction* opens;
    QLineEdit* field;
  };
  const TField fields[] = {
      {"find bar", Command("FindItem"), Bar().FindEdit()},
      {"results panel", Command("SearchAllItem"), Panel().SearchEdit()},
  };
  for (const TField& f : fields) {
    SCOPED_TRACE(f.name);
    QLineEdit* field = f.field;
    EXPECT_FALSE(field->isClearButtonEnabled());
    Click(f.opens);
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->isClearButtonEnabled());
  }
}

// Alt and a letter opens a menu; a label or a button of the bar or the
// panel with the same letter would make both of them dead.
TEST_F(Find, NoLetterOfTheBarOrThePanelTakesAMenusAltKey) {
  OpenNotebook();
  Click(Command("ReplaceItem"));
  Click(Command("SearchAllItem"));
  QHash<int, QString> taken;
  for (QAction* menu : window_->menuBar()->actions())
    taken.insert(QKeySequence::mnemonic(menu->text())[0].toCombined(), menu->text());
  QStringList texts;
  for (QWidget* widget : {static_cast<QWidget*>(&Bar()), static_cast<QWidget*>(&Panel())}) {
    for (auto* label : widget->findChildren<QLabel*>()) texts << label->text();
    for (auto* button : widget->findChildren<QAbstractButton*>()) texts << button->text();
  }
  for (const QString& text : texts) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty()) continue;
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(taken.contains(key[0].toCombined()))
        << "also " << taken[key[0].toCombined()].toStdString();
    taken.insert(key[0].toCombined(), text);
  }
}

TEST_F(Find, AWordSelectedInTheTextIsWhatTheBarLooksFor) {
  OpenNotebook();
  QTextCursor cursor = Box()->textCursor();
  cursor.setPosition(15);
  cursor.setPosition(19, QTextCursor::KeepAnchor);  // "vede"
  Box()->setTextCursor(cursor);
  Click(Command("FindItem"));
  EXPECT_EQ(Bar().Pattern(), QStringLiteral("vede"));
  EXPECT_EQ(Bar().Info(), QStringLiteral("1 výskyt na stránce"));
  // Open already, the bar keeps its pattern (the selection is its hit).
  Bar().FindEdit()->setText(QStringLiteral("cervena"));
  Click(Command("FindItem"));
  EXPECT_EQ(Bar().Pattern(), QStringLiteral("cervena"));
}

TEST_F(Find, CommandsWithNothingToActOnDoNothing) {
  OpenNotebook();
  const std::string before = Text(0, 0);
  for (QAction* action : {Command("FindNextItem"), Command("FindPrevItem")}) Click(action);
  Click(Command("ReplaceItem"));
  Bar().ReplaceAllBtn()->click();
  Bar().ReplaceBtn()->click();
  Bar().ReplaceEverywhereBtn()->click();  // no pattern: no question either
  EXPECT_EQ(Text(0, 0), before);
  EXPECT_TRUE(prompts_->Questions.empty());
  EXPECT_FALSE(Editing().CanUndo());
}

TEST_F(Find, ReplaceAllInThePageIsOneStepOfUndo) {
  OpenNotebook();
  Click(Command("ReplaceItem"));
  ASSERT_TRUE(Bar().ReplaceShown());
  QTest::keyClicks(Bar().FindEdit(), QStringLiteral("cervena"));
  Bar().ReplaceEdit()->setText(QStringLiteral("zelená"));
  Bar().ReplaceAllBtn()->click();
  EXPECT_EQ(Text(0, 0), "zelená stezka vede lesem.\r\nPak k červené chatě.\r\nzelená je vidět.");
  EXPECT_EQ(
      Box()->toPlainText(),
      QString::fromStdString("zelená stezka vede lesem.\nPak k červené chatě.\nzelená je vidět."));
  EXPECT_TRUE(DocumentOf(*window_).Modified);
  ASSERT_TRUE(Editing().Undo());
  EXPECT_EQ(Text(0, 0), "Červená stezka vede lesem.\r\nPak k červené chatě.\r\nCervena je vidět.");
  EXPECT_FALSE(Editing().CanUndo());
  EXPECT_FALSE(DocumentOf(*window_).Modified);
}

// A pattern is typed text: composed, in its nearest forms, letters from
// outside the code page folded to their bare letter while diacritics are
// ignored; one that still holds a character no document can contain finds
// nothing, and the bar and the panel say why.
TEST_F(Find, PatternsAreTakenAsADocumentWouldHoldThem) {
  Open({{"Lidé", {{"Host", "Ştefan Popescu\r\nsenor Lopez\r\nčaj o páté"}}}});
  const QString neverFound = QString::fromUtf8(
      "Nenalezeno – hledaný text obsahuje znaky, které dokument nemůže obsahovat");
  const struct {
    const char* Name;
    const char* Pattern;  // UTF-8
    bool MatchDiacritics;
    QString Info;
  } cases[] = {
      {"comma below", "Ștefan", true, QStringLiteral("1 výskyt na stránce")},
      {"decomposed caron", "c\u030Caj", true, QStringLiteral("1 výskyt na stránce")},
      {"tilde, diacritics ignored", "señor", false, QStringLiteral("1 výskyt na stránce")},
      {"tilde, diacritics matched", "señor", true, neverFound},
      {"Cyrillic", "Попеску", false, neverFound},
      {"emoji", "😀", false, neverFound},
  };
  Click(Command("FindItem"));
  Click(Command("SearchAllItem"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bar().MatchDiacriticsBox()->setChecked(c.MatchDiacritics);
    Bar().FindEdit()->setText(QString::fromUtf8(c.Pattern));
    // The search from the last hit may wrap; the count comes first.
    EXPECT_TRUE(Bar().Info().startsWith(c.Info)) << Bar().Info().toStdString();
    Panel().MatchDiacriticsBox()->setChecked(c.MatchDiacritics);
    Panel().SearchEdit()->setText(QString::fromUtf8(c.Pattern));
    Panel().Finish();
    EXPECT_EQ(Rows().size(), c.Info == neverFound ? 0 : 1);
    if (c.Info == neverFound) {
      EXPECT_EQ(Panel().StatusLabel()->text(), neverFound);
    }
  }
}

TEST_F(Find, AReplacementTheCodePageCannotHoldIsStoredWithQuestionMarksAndNoted) {
  OpenNotebook();
  Click(Command("ReplaceItem"));
  QTest::keyClicks(Bar().FindEdit(), QStringLiteral("cervena"));
  Bar().ReplaceEdit()->setText(QString::fromUtf8("Ș😀"));
  Bar().ReplaceAllBtn()->click();
  EXPECT_EQ(Text(0, 0), "Ş? stezka vede lesem.\r\nPak k červené chatě.\r\nŞ? je vidět.");
  const auto* note = window_->findChild<QLabel*>(QStringLiteral("LostCharactersNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QString::fromUtf8("Nelze uložit 1 znak, místo něj je „?“: 😀"));
}

TEST_F(Find, ReplaceChangesTheSelectedHitAndSelectsTheNext) {
  OpenNotebook();
  Click(Command("ReplaceItem"));
  QTest::keyClicks(Bar().FindEdit(), QStringLiteral("cervena"));
  Bar().ReplaceEdit()->setText(QStringLiteral("bílá"));
  Bar().ReplaceBtn()->click();
  EXPECT_EQ(Text(0, 0), "bílá stezka vede lesem.\r\nPak k červené chatě.\r\nCervena je vidět.");
  EXPECT_EQ(Selected(), QStringLiteral("Cervena"));
  Bar().ReplaceBtn()->click();
  EXPECT_EQ(Text(0, 0), "bílá stezka vede lesem.\r\nPak k červené chatě.\r\nbílá je vidět.");
  // Nothing selected is a hit any more: the press only looks for one.
  Bar().ReplaceBtn()->click();
  EXPECT_EQ(Text(0, 0), "bílá stezka vede lesem.\r\nPak k červené chatě.\r\nbílá je vidět.");
}

TEST_F(Find, ReplaceInEveryPageAsksWithTheCountsAndIsOneStep) {
  OpenNotebook();
  Click(Command("ReplaceItem"));
  Bar().FindEdit()->setText(QStringLiteral("červen"));
  Bar().ReplaceEdit()->setText(QStringLiteral("modr"));

  prompts_->Answers.push_back(TPrompts::paNo);
  Bar().ReplaceEverywhereBtn()->click();
  ASSERT_EQ(prompts_->Questions.size(), 1u);
  EXPECT_EQ(prompts_->Questions[0].Text, QStringLiteral("Nahradit 5 výskytů na 3 stránkách?"));
  EXPECT_EQ(Text(1, 0), "mléko\r\nčervená paprika");

  prompts_->Answers.push_back(TPrompts::paYes);
  Bar().ReplaceEverywhereBtn()->click();
  EXPECT_EQ(Text(0, 0), "modrá stezka vede lesem.\r\nPak k modré chatě.\r\nmodra je vidět.");
  EXPECT_EQ(Text(0, 1), "Nic modrého.");
  EXPECT_EQ(Text(1, 0), "mléko\r\nmodrá paprika");
  // Names stay: a name is changed by renaming it.
  EXPECT_EQ(Cp1250ToUtf8(DocumentOf(*window_).Groups.Get(0).Items.Get(0).Name), "Červená stezka");
  ASSERT_TRUE(Editing().Undo());
  EXPECT_EQ(Text(0, 0), "Červená stezka vede lesem.\r\nPak k červené chatě.\r\nCervena je vidět.");
  EXPECT_EQ(Text(0, 1), "Nic červeného.");
  EXPECT_EQ(Text(1, 0), "mléko\r\nčervená paprika");
  EXPECT_FALSE(Editing().CanUndo());
}

TEST_F(Find, ThePanelListsEveryHitAndEnterShowsIt) {
  OpenNotebook();
  Click(Command("SearchAllItem"));
  ASSERT_TRUE(Part<QDockWidget>(*window_, "SearchDock")->isVisible());
  EXPECT_TRUE(Panel().SearchEdit()->hasFocus());
  QTest::keyClicks(Panel().SearchEdit(), QStringLiteral("cerven"));
  Panel().Finish();
  EXPECT_EQ(Rows(), (QStringList{
                        QStringLiteral("Výlety / Červená stezka (jméno)"),
                        QStringLiteral("Výlety / Červená stezka, ř. 1: Červená stezka vede lesem."),
                        QStringLiteral("Výlety / Červená stezka, ř. 2: Pak k červené chatě."),
                        QStringLiteral("Výlety / Červená stezka, ř. 3: Cervena je vidět."),
                        QStringLiteral("Výlety / Modrá, ř. 1: Nic červeného."),
                        QStringLiteral("Nákupy / Seznam, ř. 2: červená paprika"),
                    }));
  EXPECT_EQ(Panel().StatusLabel()->text(), QStringLiteral("6 výskytů na 3 stránkách"));

  // Down goes from the pattern into the list, Enter shows the hit.
  Press(Panel().SearchEdit(), Qt::Key_Down);
  ASSERT_TRUE(Panel().ResultsList()->hasFocus());
  for (int i = 0; i < 5; ++i) Press(Panel().ResultsList(), Qt::Key_Down);
  Press(Panel().ResultsList(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(Position(), (TPosition{1, 0}));
  EXPECT_EQ(Selected(), QStringLiteral("červen"));
  EXPECT_EQ(Box()->textCursor().selectionStart(), 6);

  // F3 and Shift+F3 walk the list across pages, wrapping.
  Click(Command("FindNextItem"));
  EXPECT_EQ(Position(), (TPosition{0, 0}));
  EXPECT_TRUE(Selected().isEmpty());  // a name: the page is selected
  Click(Command("FindNextItem"));
  EXPECT_EQ(Selected(), QStringLiteral("Červen"));
  Click(Command("FindPrevItem"));
  Click(Command("FindPrevItem"));
  EXPECT_EQ(Position(), (TPosition{1, 0}));
}

TEST_F(Find, ThePanelFollowsEditsAndNeverListsAGonePage) {
  OpenNotebook();
  Click(Command("SearchAllItem"));
  QTest::keyClicks(Panel().SearchEdit(), QStringLiteral("cerven"));
  Panel().Finish();
  ASSERT_EQ(Panel().Results().Hits().size(), 6u);

  // Every row names a record that exists and a hit that is there.
  const auto expectRowsValid = [this] {
    Panel().Finish();
    const TFLDGroups& groups = DocumentOf(*window_).Groups;
    const TMatcher matcher("cerven", {});
    for (const TSearchHit& hit : Panel().Results().Hits()) {
      ASSERT_TRUE(HasNode(groups, {hit.Group, hit.Item}));
      EXPECT_TRUE(matcher.MatchesAt(FieldOf(groups, {hit.Group, hit.Item}, hit.Field), hit.Offset));
    }
  };

  // Delete the first page (selected): its four hits go.
  OutlineOf(*window_).TreeDelete();
  Settle();
  expectRowsValid();
  EXPECT_EQ(Panel().Results().Hits().size(), 2u);

  // A rename that brings the word in adds the name.
  Editing().Rename({0, -1}, Utf8ToCp1250("Červené výlety"));
  Settle();
  expectRowsValid();
  EXPECT_EQ(Panel().Results().Hits().size(), 3u);

  // Typing in a page finds the new hit in that page alone.
  Editing().ReplaceText({{1, 0}, 0, 0, Utf8ToCp1250("červeně "), TTextInput::tiTyping});
  Settle();
  expectRowsValid();
  EXPECT_EQ(Panel().Results().Hits().size(), 4u);

  // Undo all of it, and the first page is back in the list.
  while (Editing().Undo()) {
  }
  Settle();
  expectRowsValid();
  EXPECT_EQ(Panel().Results().Hits().size(), 6u);
}

// F3 and Shift+F3 follow whichever of the bar and the panel was used last,
// each with its own pattern.
TEST_F(Find, F3FollowsTheBarOrThePanelWhicheverWasUsedLast) {
  OpenNotebook();
  Click(Command("SearchAllItem"));
  QTest::keyClicks(Panel().SearchEdit(), QStringLiteral("cerven"));
  Panel().Finish();
  Press(Panel().SearchEdit(), Qt::Key_Return);  // the first hit: a name
  Settle();
  ASSERT_EQ(Position(), (TPosition{0, 0}));

  // Typed in the bar after the panel: F3 finds the bar's word in the page.
  Click(Command("FindItem"));
  QTest::keyClicks(Bar().FindEdit(), QStringLiteral("vid"));
  ASSERT_EQ(Selected(), QStringLiteral("vid"));
  Box()->moveCursor(QTextCursor::Start);
  Click(Command("FindNextItem"));
  EXPECT_EQ(Position(), (TPosition{0, 0}));
  EXPECT_EQ(Selected(), QStringLiteral("vid"));
  EXPECT_EQ(Bar().Info(), QStringLiteral("1 výskyt na stránce"));
  Box()->moveCursor(QTextCursor::End);
  Click(Command("FindPrevItem"));
  EXPECT_EQ(Selected(), QStringLiteral("vid"));

  // A hit activated in the panel: F3 walks the panel's list again.
  Panel().ResultsList()->setCurrentIndex(Panel().ResultsList()->model()->index(3, 0));
  Press(Panel().ResultsList(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(Selected(), QStringLiteral("Cerven"));
  Click(Command("FindNextItem"));
  Settle();
  EXPECT_EQ(Position(), (TPosition{0, 1}));
  EXPECT_EQ(Selected(), QStringLiteral("červen"));
  Click(Command("FindPrevItem"));
  Settle();
  EXPECT_EQ(Position(), (TPosition{0, 0}));
  EXPECT_EQ(Selected(), QStringLiteral("Cerven"));

  // The bar opened again takes F3 back, and a new search in the panel
  // gives it to the panel.
  Click(Command("FindItem"));
  Click(Command("FindNextItem"));
  EXPECT_EQ(Position(), (TPosition{0, 0}));
  EXPECT_EQ(Selected(), QStringLiteral("vid"));
  Click(Command("SearchAllItem"));
  QTest::keyClicks(Panel().SearchEdit(), QStringLiteral("papr"));
  Panel().Finish();
  Click(Command("FindNextItem"));
  Settle();
  EXPECT_EQ(Position(), (TPosition{1, 0}));
  EXPECT_EQ(Selected(), QStringLiteral("papr"));
}

// A hit shown from the panel or by F3 leaves the focus in the text; Esc
// there closes the open bar and keeps the text and its focus.
TEST_F(Find, EscInTheTextClosesTheOpenBar) {
  OpenNotebook();
  const std::string text = Text(0, 0);
  Click(Command("FindItem"));
  QTest::keyClicks(Bar().FindEdit(), QStringLiteral("cervena"));
  Click(Command("SearchAllItem"));
  QTest::keyClicks(Panel().SearchEdit(), QStringLiteral("cervena"));
  Panel().Finish();
  Panel().ResultsList()->setCurrentIndex(Panel().ResultsList()->model()->index(1, 0));
  Press(Panel().ResultsList(), Qt::Key_Return);
  Settle();
  ASSERT_TRUE(Box()->hasFocus());
  ASSERT_TRUE(Bar().isVisible());
  Press(Box(), Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_TRUE(Box()->hasFocus());
  EXPECT_EQ(Selected(), QStringLiteral("Červená"));

  // The same after an F3 step with the focus put in the text.
  Click(Command("FindItem"));
  Box()->setFocus(Qt::MouseFocusReason);
  Click(Command("FindNextItem"));
  ASSERT_TRUE(Bar().isVisible());
  Press(Box(), Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_TRUE(Box()->hasFocus());

  // With the bar closed, Esc in the text changes nothing.
  Press(Box(), Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_EQ(Text(0, 0), text);
}

TEST_F(Find, ThePanelsPlaceAndSizeAreKept) {
  TMainForm& first = OpenNotebook();
  Click(Command("SearchAllItem"));
  first.addDockWidget(Qt::RightDockWidgetArea, Part<QDockWidget>(first, "SearchDock"));
  first.resizeDocks({Part<QDockWidget>(first, "SearchDock")}, {300}, Qt::Horizontal);
  Settle();
  const int width = Part<QDockWidget>(first, "SearchDock")->width();
  first.close();

  TMainForm& second = Start();
  Show();
  Settle();
  EXPECT_TRUE(Part<QDockWidget>(second, "SearchDock")->isVisible());
  EXPECT_EQ(second.dockWidgetArea(Part<QDockWidget>(second, "SearchDock")),
            Qt::RightDockWidgetArea);
  EXPECT_NEAR(Part<QDockWidget>(second, "SearchDock")->width(), width, 2);

  Part<QDockWidget>(second, "SearchDock")->close();
  second.close();
  TMainForm& third = Start();
  Show();
  EXPECT_FALSE(Part<QDockWidget>(third, "SearchDock")->isVisible());
}

}  // namespace
}  // namespace folion::testing
