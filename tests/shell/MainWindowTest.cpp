#include <QEnterEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "ToolbarFrame.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

struct TMenuRow {
  const char* Name;
  const char* Caption;
  const char* ToolTip;
  const char* StatusTip;
  const char* Shortcut;  // portable text
  bool Enabled;
  bool Checkable;
};

// clang-format off
const TMenuRow kMenuRows[] = {
  {"NewItem", "&Nový", "Nový", "Vytvoří nový dokument.", "Ctrl+N", true, false},
  {"OpenItem", "&Otevřít...", "Otevřít", "Otevře stávající dokument.", "Ctrl+O", true, false},
  {"RecentFilesItem", "&Poslední soubory", "", "", "", true, false},
  {"SaveItem", "&Uložit", "Uložit", "Uloží aktivní dokument.", "Ctrl+S", true, false},
  {"SaveAsItem", "Uložit &jako...", "Uložit jako", "Uloží aktivní dokument pod jiným jménem.", "", true, false},
  {"PrintItem", "&Tisk", "Tisk", "Vytiskne aktivní dokument.", "Ctrl+P", false, false},
  {"QuitItem", "&Konec", "Konec", "Ukončí aplikaci.", "Ctrl+Q", true, false},
  {"CutItem", "&Vyjmout", "Vyjmout", "Přesune výběr do schránky.", "Ctrl+X", true, false},
  {"CopyItem", "&Kopírovat", "Kopírovat", "Zkopíruje výběr do schránky.", "Ctrl+C", true, false},
  {"PasteItem", "V&ložit", "Vložit", "Vloží obsah schránky.", "Ctrl+V", true, false},
  {"DeleteItem", "&Smazat", "Smazat", "Smaže výběr.", "", true, false},
  {"SelectAllItem", "Vy&brat vše", "Vybrat vše", "Vybere celý dokument.", "Ctrl+A", true, false},
  {"StandardItem", "&Standartní", "", "Zobrazí/skryje standartní panel nástrojů.", "", true, true},
  {"StatusBarItem", "&Stavový řádek", "", "Zobrazí/skryje stavový řádek.", "", true, true},
  {"NewGroupItem", "Nová s&kupina", "Nová skupina", "Vytvoří novou skupinu.", "F7", true, false},
  {"NewPageItem", "&Nová stránka", "Nová stránka", "Vytvoří novou stránku.", "Ins", true, false},
  {"RenameItem", "&Přejmenovat", "Přejmenovat", "Přejmenuje vybranou položku.", "F2", true, false},
  {"ChangeTagItem", "&Změnit barvu", "Změnit barvu", "Cyklicky mění barvu ikony skupiny.", "", true, false},
  {"DeleteItem2", "&Smazat", "Smazat", "Smaže vybranou položku.", "F8", true, false},
  {"PrevNodeItem", "Před&chozí položka", "Předchozí položka", "Vybere předchozí položku.", "Ctrl+PgUp", true, false},
  {"NextNodeItem", "Nás&ledující položka", "Následující položka", "Vybere následující položku.", "Ctrl+PgDown", true, false},
  {"MoveUpItem", "Posunout na&horu", "Posunout nahoru", "Posune vybranou položku nahoru.", "Ctrl+Shift+PgUp", true, false},
  {"MoveDownItem", "Posunout &dolů", "Posunout dolů", "Posune vybranou položku dolů.", "Ctrl+Shift+PgDown", true, false},
  {"FontItem", "&Písmo...", "", "", "", true, false},
  {"FileAssocItem", "&Asociace souborů...", "Asociace souborů", "Upraví asociace souborů.", "", true, false},
  {"AboutItem", "&O aplikaci...", "Info", "Zobrazí informace o aplikaci.", "", true, false},
};
// clang-format on

QAction* FindAction(QWidget& window, const char* name) {
  // The window holds other actions too (the menus' own); the command is the
  // one with the name.
  return window.findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

class MainWindow : public TWindowTest {};

TEST_F(MainWindow, EveryCommandHasItsCaptionHintsShortcutAndState) {
  TMainForm& window = Start();
  for (const TMenuRow& row : kMenuRows) {
    SCOPED_TRACE(row.Name);
    QAction* action = FindAction(window, row.Name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(row.Caption));
    if (*row.ToolTip != '\0') {
      EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.ToolTip));
    }
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(row.StatusTip));
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.Shortcut)));
    EXPECT_EQ(action->isEnabled(), row.Enabled);
    EXPECT_EQ(action->isCheckable(), row.Checkable);
    if (row.Checkable) {
      EXPECT_TRUE(action->isChecked());
    }
  }
}

// An entry of a menu or the toolbar: the action's, button's or separator's
// name, "menu:" and the caption for a submenu.
QStringList Entries(const QList<QAction*>& actions) {
  QStringList names;
  for (QAction* action : actions)
    names << (action->menu() != nullptr ? QStringLiteral("menu:") + action->text()
                                        : action->objectName());
  return names;
}

TEST_F(MainWindow, MenusHoldTheirEntriesInOrder) {
  TMainForm& window = Start();
  struct TMenuCase {
    const char* Caption;
    QStringList Entries;
  };
  const TMenuCase menus[] = {
      {"&Soubor",
       {"NewItem", "OpenItem", "RecentFilesItem", "N2", "SaveItem", "SaveAsItem", "N3", "PrintItem",
        "N4", "QuitItem"}},
      {"Úpr&avy", {"CutItem", "CopyItem", "PasteItem", "DeleteItem", "N1", "SelectAllItem"}},
      {"&Zobrazit", {"menu:&Panely nástrojů", "N5", "StatusBarItem"}},
      {"S&trom",
       {"NewGroupItem", "NewPageItem", "N6", "RenameItem", "ChangeTagItem", "DeleteItem2", "N7",
        "PrevNodeItem", "NextNodeItem", "N8", "MoveUpItem", "MoveDownItem"}},
      {"&Nastavení", {"FontItem", "FileAssocItem"}},
      {"Nápo&věda", {"AboutItem"}},
  };
  const QList<QAction*> bar = window.menuBar()->actions();
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(menus)));
  for (std::size_t i = 0; i < std::size(menus); ++i) {
    SCOPED_TRACE(menus[i].Caption);
    EXPECT_EQ(bar[static_cast<qsizetype>(i)]->text(), QString::fromUtf8(menus[i].Caption));
    ASSERT_NE(bar[static_cast<qsizetype>(i)]->menu(), nullptr);
    EXPECT_EQ(Entries(bar[static_cast<qsizetype>(i)]->menu()->actions()), menus[i].Entries);
  }
  EXPECT_EQ(Entries(Actions().ToolbarsItem->actions()), QStringList{"StandardItem"});
}

TEST_F(MainWindow, ToolbarButtonsAndSeparatorsInOrder) {
  TMainForm& window = Start();
  QToolBar* bar = window.StandardBar();
  EXPECT_EQ(bar->windowTitle(), QStringLiteral("Standartní"));
  QStringList names;
  for (QAction* action : bar->actions()) {
    QWidget* widget = bar->widgetForAction(action);
    names << (action->isSeparator() ? action->objectName() : widget->objectName());
  }
  const QStringList expected = {"NewBtn",        "OpenBtn",       "SaveBtn",      "ToolbarSep971",
                                "PrintBtn",      "ToolbarSep972", "CutBtn",       "CopyBtn",
                                "PasteBtn",      "ToolbarSep973", "AddGroupBtn",  "AddItemBtn",
                                "ToolbarSep974", "RenameBtn",     "ChangeTagBtn", "DeleteBtn",
                                "ToolbarSep975", "MoveUpBtn",     "MoveDownBtn"};
  EXPECT_EQ(names, expected);
  // Each button runs the menu's command and every one shows a picture.
  for (QAction* action : bar->actions()) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_FALSE(action->icon().pixmap(QSize(16, 16)).toImage().isNull());
    EXPECT_TRUE(window.findChildren<QAction*>().contains(action));
  }
  auto* print = window.findChild<QToolButton*>(QStringLiteral("PrintBtn"));
  ASSERT_NE(print, nullptr);
  EXPECT_FALSE(print->isEnabled());
  EXPECT_EQ(window.findChild<QToolButton*>(QStringLiteral("SaveBtn"))->toolTip(),
            QStringLiteral("Uložit"));
}

TEST_F(MainWindow, LayoutTreeLeftOfTheTextWithTheSplitterBetween) {
  TMainForm& window = Start();
  Show();
  QSplitter* splitter = window.Splitter1();
  ASSERT_EQ(splitter->count(), 2);
  EXPECT_EQ(splitter->widget(0), window.Outline().PageTree());
  EXPECT_EQ(splitter->widget(1), window.Outline().Panel1());
  EXPECT_EQ(splitter->handleWidth(), 2);
  EXPECT_EQ(window.Outline().PageTree()->width(), 160);
  EXPECT_TRUE(window.Outline().Panel1()->isAncestorOf(window.Outline().PageText()));
  EXPECT_EQ(window.toolBarArea(window.StandardBar()), Qt::TopToolBarArea);
  EXPECT_TRUE(window.StatusBar()->isVisible());
}

TEST_F(MainWindow, HintsShortPartIsTheToolTipLongPartTheStatusText) {
  struct TCase {
    const char* Name;
    const char* Hint;
    const char* Short;
    const char* Long;
  };
  const TCase cases[] = {
      {"both parts", "Uložit|Uloží aktivní dokument.", "Uložit", "Uloží aktivní dokument."},
      {"no bar is all long part", "Zobrazí/skryje stavový řádek.", "",
       "Zobrazí/skryje stavový řádek."},
      {"only the first bar splits", "a|b|c", "a", "b|c"},
      {"empty", "", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ShortHint(QString::fromUtf8(c.Hint)), QString::fromUtf8(c.Short));
    EXPECT_EQ(LongHint(QString::fromUtf8(c.Hint)), QString::fromUtf8(c.Long));
  }
}

TEST_F(MainWindow, HighlightedMenuItemShowsItsLongHintUntilTheMenuCloses) {
  TMainForm& window = Start();
  Show();
  QMenu* file = Actions().FileItem;
  window.menuBar()->setActiveAction(file->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  file->setActiveAction(Actions().SaveItem);
  EXPECT_EQ(window.StatusBar()->currentMessage(), QStringLiteral("Uloží aktivní dokument."));
  file->setActiveAction(Actions().SaveAsItem);
  EXPECT_EQ(window.StatusBar()->currentMessage(),
            QStringLiteral("Uloží aktivní dokument pod jiným jménem."));
  file->hide();
  EXPECT_EQ(window.StatusBar()->currentMessage(), QString());
}

TEST_F(MainWindow, ToolbarButtonUnderTheMouseShowsItsHintAndTheTreeNone) {
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    TMainForm& window = Start();
    Show();
    if (floating) {
      // Clear of the window, so the pointer finds the toolbar's own window.
      const QRect away(window.frameGeometry().bottomRight() + QPoint(40, 40), QSize(400, 40));
      TFormSettings::ApplyToolbarLayout(window, *window.StandardBar(), {true, tdFloating, away});
      Settle();
      ASSERT_TRUE(window.StandardBar()->isFloating());
    }
    auto* save = window.findChild<QToolButton*>(QStringLiteral("SaveBtn"));
    ASSERT_NE(save, nullptr);
    QTest::mouseMove(save);
    EXPECT_EQ(window.StatusBar()->currentMessage(), QStringLiteral("Uloží aktivní dokument."));
    // Off the button, onto the tree or (the test platform moves the pointer
    // between windows without telling the one it left) the toolbar's handle.
    if (floating)
      QTest::mouseMove(window.StandardBar(), QPoint(2, 2));
    else
      QTest::mouseMove(window.Outline().PageTree()->viewport());
    EXPECT_EQ(window.StatusBar()->currentMessage(), QString());
  }
}

TEST_F(MainWindow, ViewCommandsToggleTheBarsAndTheirCheckMarks) {
  TMainForm& window = Start();
  Show();
  struct TCase {
    const char* Name;
    QAction* Item;
    QWidget* Bar;
  };
  const TCase cases[] = {{"toolbar", Actions().StandardItem, window.StandardBar()},
                         {"status bar", Actions().StatusBarItem, window.StatusBar()}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Click(c.Item);
    EXPECT_FALSE(c.Bar->isVisible());
    EXPECT_FALSE(c.Item->isChecked());
    Click(c.Item);
    EXPECT_TRUE(c.Bar->isVisible());
    EXPECT_TRUE(c.Item->isChecked());
  }
}

TEST_F(MainWindow, ShowingTheWindowChecksTheItemsByWhatIsVisible) {
  TMainForm& window = Start();
  window.StandardBar()->hide();  // as a restored layout can leave it
  Show();
  EXPECT_FALSE(Actions().StandardItem->isChecked());
  EXPECT_TRUE(Actions().StatusBarItem->isChecked());
}

// Drags the toolbar by its handle to a point outside the window.
void FloatByDragging(QMainWindow& window, QToolBar& bar) {
  QStyleOptionToolBar option;
  option.initFrom(&bar);
  option.rect = bar.rect();
  option.features = QStyleOptionToolBar::Movable;
  option.state |= QStyle::State_Horizontal;
  const QPoint handle =
      bar.style()->subElementRect(QStyle::SE_ToolBarHandle, &option, &bar).center();
  QTest::mousePress(&bar, Qt::LeftButton, {}, handle);
  const QPoint away = bar.mapFromGlobal(window.geometry().bottomRight() + QPoint(80, 80));
  for (int step = 1; step <= 10; ++step)
    QTest::mouseMove(&bar, handle + (away - handle) * step / 10);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, away);
}

TEST_F(MainWindow, FloatingIsNoCloseTheCaptionsCloseButtonIs) {
  TMainForm& window = Start();
  Show();
  QToolBar* bar = window.StandardBar();
  FloatByDragging(window, *bar);
  Settle();
  ASSERT_TRUE(bar->isFloating());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(Actions().StandardItem->isChecked());

  // The caption sits on the toolbar's top edge, as wide as the toolbar, and
  // follows it.
  TToolbarFrame* frame = window.StandardBarFrame();
  ASSERT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->geometry().bottom() + 1, bar->frameGeometry().top());
  EXPECT_EQ(frame->geometry().left(), bar->frameGeometry().left());
  EXPECT_EQ(frame->width(), bar->frameGeometry().width());
  bar->move(bar->pos() + QPoint(30, 40));
  EXPECT_EQ(frame->geometry().bottom() + 1, bar->frameGeometry().top());
  EXPECT_EQ(frame->geometry().left(), bar->frameGeometry().left());

  const QPoint floatedAt = bar->pos();
  QTest::mouseClick(frame->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(Actions().StandardItem->isChecked());

  Click(Actions().StandardItem);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isFloating());
  EXPECT_EQ(bar->pos(), floatedAt);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(Actions().StandardItem->isChecked());
}

TEST_F(MainWindow, DockedToolbarShowsNoCaption) {
  TMainForm& window = Start();
  Show();
  EXPECT_FALSE(window.StandardBarFrame()->isVisible());
}

TEST_F(MainWindow, OptionsAndHelpCommandsOpenTheirDialogs) {
  Start();
  Show();
  const std::size_t atStart = checkDialogRuns_.size();
  // Whatever the switch says, the command shows the check dialog.
  window_->FileAssociations().CheckOnAppStart = false;
  Click(Actions().FileAssocItem);
  EXPECT_EQ(checkDialogRuns_.size(), atStart + 1);

  QString aboutCaption;
  WhenModal([&aboutCaption](QWidget& dialog) {
    aboutCaption = dialog.windowTitle();
    dialog.close();
  });
  Click(Actions().AboutItem);
  EXPECT_EQ(aboutCaption, QStringLiteral("O aplikaci"));
}

TEST_F(MainWindow, CaptionAndApplicationTitleFollowTheDocumentTitle) {
  struct TCase {
    const char* Name;
    const char* File;
    const char* Caption;
  };
  const TCase cases[] = {
      {"plain", "plan.fld", "plan - Folion"},
      {"Czech letters", "Poznámky k účtům.fld", "Poznámky k účtům - Folion"},
      {"two dots", "plan.old.fld", "plan.old - Folion"},
      {"the modified mark of Qt", "a[*]b.fld", "a[*]b - Folion"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = WriteDocument(QString::fromUtf8(c.File), {{"Skupina", {"Strana"}}});
    Start({path});
    EXPECT_EQ(ShownCaption(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(ApplicationTitle(), QString::fromUtf8(c.Caption));
  }
}

}  // namespace
}  // namespace folion::testing
