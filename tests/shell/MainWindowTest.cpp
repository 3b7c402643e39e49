#include <QEnterEvent>
#include <QHash>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "ToolbarFrame.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

// Expected state of one command. Strings are UTF-8 and keep the "&" of the caption. An empty
// ToolTip means "not compared", while an empty StatusTip or Shortcut is compared and demands that
// the action has none.
struct TMenuRow {
  const char* Name;
  const char* Caption;
  const char* ToolTip;
  const char* StatusTip;
  const char* Shortcut;  // portable text
  bool Enabled;
  bool Checkable;
};

// Returns nullptr when no direct child of the window has the name, so callers assert on the result
// or compare it before relying on it.
QAction* FindAction(QWidget& window, const char* name) {
  // The window holds other actions too (the menus' own); the command is the
  // one with the name.
  return window.findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Adds nothing to the fixture; it only gives these tests their own suite name.
class MainWindow : public TWindowTest {};

// A few commands as the user knows them, one of each kind: the rules below
// keep the rest consistent.
TEST_F(MainWindow, GoldenCommandsHaveTheirCaptionHintsShortcutAndState) {
  TMainForm& window = Start();
  // clang-format off
  const TMenuRow rows[] = {
    {"NewItem", "&Nový", "Nový", "Vytvoří nový dokument.", "Ctrl+N", true, false},
    {"VersionsItem", "Předchozí &verze...", "Předchozí verze", "Otevře některou z dříve uložených verzí dokumentu.", "", true, false},
    {"SaveAsItem", "Uložit &jako...", "Uložit jako", "Uloží aktivní dokument pod jiným jménem.", "", true, false},
    {"PrintItem", "&Tisk", "Tisk", "Vytiskne aktivní dokument.", "Ctrl+P", false, false},
    {"UndoItem", "&Zpět", "Zpět", "Vrátí poslední změnu.", "Ctrl+Z", true, false},
    {"RedoItem", "Z&novu", "Znovu", "Provede znovu vrácenou změnu.", "Ctrl+Y", true, false},
    {"PasteItem", "V&ložit", "Vložit", "Vloží obsah schránky.", "Ctrl+V", true, false},
    {"FindPrevItem", "Najít &předchozí", "Najít předchozí", "Najde předchozí výskyt hledaného textu.", "Shift+F3", true, false},
    {"SearchAllItem", "&Hledat ve všech stránkách...", "Hledat ve všech stránkách", "Vyhledá text ve jménech a textech všech stránek.", "Ctrl+Shift+F", true, false},
    {"StandardItem", "&Standartní", "", "Zobrazí/skryje standartní panel nástrojů.", "", true, true},
    {"NewPageItem", "&Nová stránka", "Nová stránka", "Vytvoří novou stránku.", "Ins", true, false},
    {"DeleteItem2", "&Smazat", "Smazat", "Smaže vybranou položku.", "F8", true, false},
    {"MoveDownItem", "Posunout &dolů", "Posunout dolů", "Posune vybranou položku dolů.", "Ctrl+Shift+PgDown", true, false},
    {"FontItem", "&Písmo...", "", "", "", true, false},
    {"AboutItem", "&O aplikaci...", "Info", "Zobrazí informace o aplikaci.", "", true, false},
  };
  // clang-format on
  for (const TMenuRow& row : rows) {
    SCOPED_TRACE(row.Name);
    QAction* action = FindAction(window, row.Name);
    // Fatal, because the following checks dereference the action.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(row.Caption));
    // Without a short part Qt makes the tool-tip from the caption.
    if (*row.ToolTip != '\0') {
      EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.ToolTip));
    }
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(row.StatusTip));
    // An empty text makes an empty QKeySequence, so such a row requires that no shortcut is set.
    // shortcut() gives just the first of several: "Ctrl+Y" for RedoItem, whose full list is
    // compared after the loop.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.Shortcut)));
    EXPECT_EQ(action->isEnabled(), row.Enabled);
    EXPECT_EQ(action->isCheckable(), row.Checkable);
    // A checkable command is expected to start checked; StandardItem is the one such row.
    if (row.Checkable) {
      EXPECT_TRUE(action->isChecked());
    }
  }
  // Redo answers both customs.
  EXPECT_EQ(FindAction(window, "RedoItem")->shortcuts(),
            (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                 QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
}

// The accelerator letters of a caption: what follows each single "&".
QString Accelerators(const QString& caption) {
  QString letters;
  // Stopping one short of the end leaves out a trailing "&", which has no letter after it, and
  // makes an empty caption give an empty result.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    // Steps onto the character after the "&", so that the second half of a literal "&&" is not
    // read as a new mark. "Z&novu" gives "n"; "&&Nový" gives nothing, where without this step it
    // would give "n".
    ++i;
    if (caption[i] != QLatin1Char('&')) letters += caption[i].toLower();
  }
  return letters;
}

// Every caption of a menu (or the menu bar) has one accelerator, a letter no
// other caption of the same menu has; submenus likewise.
void ExpectUniqueAccelerators(const QString& where, const QList<QAction*>& entries) {
  // Maps each letter to the caption that took it. It is local to one call, so two different menus
  // may use the same letter.
  QHash<QChar, QString> taken;
  for (QAction* action : entries) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE((where + QStringLiteral(" / ") + action->text()).toStdString());
    const QString letters = Accelerators(action->text());
    // The letter is indexed below, so exactly one must exist. A fatal failure leaves only this
    // call: the rest of this menu goes unchecked, while the caller carries on with its next entry.
    ASSERT_EQ(letters.size(), 1);
    EXPECT_TRUE(letters[0].isLetterOrNumber());
    // The letter is the one Qt reads from the caption.
    EXPECT_EQ(QKeySequence::mnemonic(action->text()),
              QKeySequence(QKeyCombination(Qt::ALT, Qt::Key(letters[0].toUpper().unicode()))));
    // The message is built only on failure, when the letter is already in the hash, so the lookup
    // finds the earlier caption and inserts nothing.
    EXPECT_FALSE(taken.contains(letters[0]))
        << "the same letter as " << taken[letters[0]].toStdString();
    taken.insert(letters[0], action->text());
    // The submenu's own caption has been checked against its siblings by now; its entries start
    // again with an empty hash.
    if (action->menu() != nullptr)
      ExpectUniqueAccelerators(action->text(), action->menu()->actions());
  }
}

TEST_F(MainWindow, EveryMenuCaptionHasItsOwnAcceleratorLetter) {
  TMainForm& window = Start();
  ExpectUniqueAccelerators(QStringLiteral("menu bar"), window.menuBar()->actions());
}

// Every menu entry, submenus included, with the menu it sits in.
void CollectEntries(const QList<QAction*>& entries, QList<QAction*>& out) {
  // Appends to out without clearing it, so one list can gather several menus. A submenu is
  // replaced by its contents, and a command placed in two menus appears twice, which is what the
  // caller's count detects.
  for (QAction* action : entries) {
    if (action->isSeparator()) continue;
    if (action->menu() != nullptr)
      CollectEntries(action->menu()->actions(), out);
    else
      out << action;
  }
}

TEST_F(MainWindow, EveryCommandIsInExactlyOneMenuUnderItsOwnName) {
  TMainForm& window = Start();
  QList<QAction*> entries;
  for (QAction* menu : window.menuBar()->actions()) {
    ASSERT_NE(menu->menu(), nullptr);
    CollectEntries(menu->menu()->actions(), entries);
  }
  QSet<QString> names;
  for (QAction* action : TMainFormProbe::Commands(*window_)) {
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->objectName().isEmpty());
    EXPECT_FALSE(names.contains(action->objectName()));
    names.insert(action->objectName());
    EXPECT_EQ(entries.count(action), 1);
    EXPECT_EQ(FindAction(window, action->objectName().toLatin1().constData()), action);
  }
  for (QAction* entry : entries) {
    SCOPED_TRACE(entry->text().toStdString());
    EXPECT_TRUE(std::find(TMainFormProbe::Commands(*window_).begin(),
                          TMainFormProbe::Commands(*window_).end(),
                          entry) != TMainFormProbe::Commands(*window_).end());
  }
}

TEST_F(MainWindow, EveryShortcutRunsOneCommand) {
  TMainForm& window = Start();
  QHash<QString, QString> taken;
  // This search is recursive, unlike FindAction, so actions owned by menus and other child widgets
  // also count as rivals for a key.
  for (QAction* action : window.findChildren<QAction*>()) {
    for (const QKeySequence& key : action->shortcuts()) {
      // Portable text does not depend on the interface language, which makes it a stable hash key.
      const QString text = key.toString(QKeySequence::PortableText);
      SCOPED_TRACE((action->objectName() + QStringLiteral(" ") + text).toStdString());
      EXPECT_FALSE(key.isEmpty());
      EXPECT_FALSE(taken.contains(text)) << "also " << taken[text].toStdString();
      taken.insert(text, action->objectName());
    }
  }
  // Keeps the test from passing because the loops found next to nothing. The golden rows with
  // Redo's second key already make eleven.
  EXPECT_GE(taken.size(), 15);
}

// A hint is "short|long": the tool-tip is the short part, the status text the
// long one. Neither keeps the bar, and every toolbar button has both.
TEST_F(MainWindow, EveryHintHasItsShortAndLongPart) {
  TMainForm& window = Start();
  const QList<QAction*> buttons = Part<QToolBar>(window, "StandardBar")->actions();
  for (QAction* action : TMainFormProbe::Commands(*window_)) {
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_FALSE(action->toolTip().contains(QLatin1Char('|')));
    EXPECT_FALSE(action->statusTip().contains(QLatin1Char('|')));
    // The long part is a sentence.
    const QString tip = action->statusTip();
    if (!tip.isEmpty()) {
      EXPECT_TRUE(tip.front().isUpper()) << tip.toStdString();
      EXPECT_TRUE(tip.endsWith(QLatin1Char('.'))) << tip.toStdString();
    }
    if (buttons.contains(action)) {
      EXPECT_FALSE(action->toolTip().isEmpty());
      EXPECT_FALSE(action->statusTip().isEmpty());
    }
  }
}

// The toolbar repeats commands in the order the menus have them, in groups
// split by single separators.
TEST_F(MainWindow, ToolbarFollowsTheMenuOrder) {
  TMainForm& window = Start();
  const std::vector<QAction*>& all = TMainFormProbe::Commands(*window_);
  const QList<QAction*> buttons = Part<QToolBar>(window, "StandardBar")->actions();
  ASSERT_FALSE(buttons.isEmpty());
  EXPECT_FALSE(buttons.front()->isSeparator());
  EXPECT_FALSE(buttons.back()->isSeparator());
  std::ptrdiff_t last = -1;
  bool separatorBefore = false;
  for (QAction* action : buttons) {
    SCOPED_TRACE(action->objectName().toStdString());
    if (action->isSeparator()) {
      EXPECT_FALSE(separatorBefore);
      separatorBefore = true;
      continue;
    }
    separatorBefore = false;
    const auto at = std::find(all.begin(), all.end(), action);
    ASSERT_NE(at, all.end());
    EXPECT_GT(at - all.begin(), last);
    last = at - all.begin();
  }
}

// An entry of a menu or the toolbar: the action's, button's or separator's
// name, "menu:" and the caption for a submenu.
QStringList Entries(const QList<QAction*>& actions) {
  // Separators have no menu, so they are listed by object name and their place is tested too. A
  // submenu is one entry and is not descended into.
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
       {"NewItem", "OpenItem", "RecentFilesItem", "VersionsItem", "N2", "SaveItem", "SaveAsItem",
        "ExportItem", "ImportItem", "N3", "PrintItem", "N4", "QuitItem"}},
      {"Úpr&avy",
       {"UndoItem", "RedoItem", "N9", "CutItem", "CopyItem", "PasteItem", "DeleteItem", "N1",
        "SelectAllItem", "FindSeparator", "FindItem", "FindNextItem", "FindPrevItem", "ReplaceItem",
        "SearchAllItem"}},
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
  EXPECT_EQ(Entries(Part<QMenu>(*window_, "ToolbarsItem")->actions()), QStringList{"StandardItem"});
}

TEST_F(MainWindow, ToolbarButtonsAndSeparatorsInOrder) {
  TMainForm& window = Start();
  QToolBar* bar = Part<QToolBar>(window, "StandardBar");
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
  QSplitter* splitter = Part<QSplitter>(window, "Splitter1");
  ASSERT_EQ(splitter->count(), 2);
  EXPECT_EQ(splitter->widget(0), Part<QTreeView>(window, "PageTree"));
  EXPECT_EQ(splitter->widget(1), Part<QWidget>(window, "Panel1"));
  EXPECT_EQ(splitter->handleWidth(), 2);
  EXPECT_EQ(Part<QTreeView>(window, "PageTree")->width(), 160);
  EXPECT_TRUE(
      Part<QWidget>(window, "Panel1")->isAncestorOf(Part<QPlainTextEdit>(window, "PageText")));
  EXPECT_EQ(window.toolBarArea(Part<QToolBar>(window, "StandardBar")), Qt::TopToolBarArea);
  EXPECT_TRUE(Part<QStatusBar>(window, "StatusBar")->isVisible());
}

TEST_F(MainWindow, HintsShortPartIsTheToolTipLongPartTheStatusText) {
  struct TCase {
    const char* Name;
    const char* Hint;
    const char* Short;
    const char* Long;
  };
  // ShortHint and LongHint are called on plain strings, without a window. A hint without a bar has
  // no short part, and the tool-tip then falls back to the caption; "a|b|c" keeps its second bar
  // in the long part.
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
  QMenu* file = Part<QMenu>(*window_, "FileItem");
  window.menuBar()->setActiveAction(file->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  file->setActiveAction(Command("SaveItem"));
  EXPECT_EQ(Part<QStatusBar>(window, "StatusBar")->currentMessage(),
            QStringLiteral("Uloží aktivní dokument."));
  file->setActiveAction(Command("SaveAsItem"));
  EXPECT_EQ(Part<QStatusBar>(window, "StatusBar")->currentMessage(),
            QStringLiteral("Uloží aktivní dokument pod jiným jménem."));
  file->hide();
  EXPECT_EQ(Part<QStatusBar>(window, "StatusBar")->currentMessage(), QString());
}

TEST_F(MainWindow, ToolbarButtonUnderTheMouseShowsItsHintAndTheTreeNone) {
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    TMainForm& window = Start();
    Show();
    if (floating) {
      // Clear of the window, so the pointer finds the toolbar's own window.
      const QRect away(window.frameGeometry().bottomRight() + QPoint(40, 40), QSize(400, 40));
      TFormSettings::ApplyToolbarLayout(window, *Part<QToolBar>(window, "StandardBar"),
                                        {true, tdFloating, away});
      Settle();
      ASSERT_TRUE(Part<QToolBar>(window, "StandardBar")->isFloating());
    }
    auto* save = window.findChild<QToolButton*>(QStringLiteral("SaveBtn"));
    ASSERT_NE(save, nullptr);
    QTest::mouseMove(save);
    EXPECT_EQ(Part<QStatusBar>(window, "StatusBar")->currentMessage(),
              QStringLiteral("Uloží aktivní dokument."));
    // Off the button, onto the tree or (the test platform moves the pointer
    // between windows without telling the one it left) the toolbar's handle.
    if (floating)
      QTest::mouseMove(Part<QToolBar>(window, "StandardBar"), QPoint(2, 2));
    else
      QTest::mouseMove(Part<QTreeView>(window, "PageTree")->viewport());
    EXPECT_EQ(Part<QStatusBar>(window, "StatusBar")->currentMessage(), QString());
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
  const TCase cases[] = {
      {"toolbar", Command("StandardItem"), Part<QToolBar>(window, "StandardBar")},
      {"status bar", Command("StatusBarItem"), Part<QStatusBar>(window, "StatusBar")}};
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
  Part<QToolBar>(window, "StandardBar")->hide();  // as a restored layout can leave it
  Show();
  EXPECT_FALSE(Command("StandardItem")->isChecked());
  EXPECT_TRUE(Command("StatusBarItem")->isChecked());
}

// Drags the toolbar by its handle to a point outside the window.
void FloatByDragging(QMainWindow& window, QToolBar& bar) {
  // The style decides where the handle is, so it is asked with an option describing this toolbar
  // and no pixel position is assumed.
  QStyleOptionToolBar option;
  option.initFrom(&bar);
  option.rect = bar.rect();
  // Without the Movable feature the style reports no handle, and the press would miss it.
  option.features = QStyleOptionToolBar::Movable;
  // Tells the style that the toolbar lies horizontally, which puts the handle at its end and not
  // along the top.
  option.state |= QStyle::State_Horizontal;
  const QPoint handle =
      bar.style()->subElementRect(QStyle::SE_ToolBarHandle, &option, &bar).center();
  QTest::mousePress(&bar, Qt::LeftButton, {}, handle);
  // The QTest mouse calls take positions relative to the widget, so the global target, 80 pixels
  // beyond the window's corner both ways, is converted.
  const QPoint away = bar.mapFromGlobal(window.geometry().bottomRight() + QPoint(80, 80));
  // Moves in tenths of the way, since a drag begins only after the pointer has travelled some
  // distance with the button held. Multiplying before dividing makes step 10 land exactly on the
  // target.
  for (int step = 1; step <= 10; ++step)
    QTest::mouseMove(&bar, handle + (away - handle) * step / 10);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, away);
}

TEST_F(MainWindow, FloatingIsNoCloseTheCaptionsCloseButtonIs) {
  TMainForm& window = Start();
  Show();
  QToolBar* bar = Part<QToolBar>(window, "StandardBar");
  FloatByDragging(window, *bar);
  Settle();
  ASSERT_TRUE(bar->isFloating());
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(Command("StandardItem")->isChecked());

  // The caption sits on the toolbar's top edge, as wide as the toolbar, and
  // follows it.
  TToolbarFrame* frame = Part<TToolbarFrame>(window, "FloatingCaption");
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
  EXPECT_FALSE(Command("StandardItem")->isChecked());

  Click(Command("StandardItem"));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isFloating());
  EXPECT_EQ(bar->pos(), floatedAt);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(Command("StandardItem")->isChecked());
}

TEST_F(MainWindow, TheFloatingCaptionAndItsCloseButtonHaveCzechNames) {
  TMainForm& window = Start();
  TToolbarFrame* frame = Part<TToolbarFrame>(window, "FloatingCaption");
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Standartní"));
  EXPECT_EQ(frame->accessibleName(), QStringLiteral("Standartní"));
  EXPECT_EQ(frame->CloseButton()->accessibleName(), QStringLiteral("Zavřít"));
  EXPECT_FALSE(frame->CloseButton()->accessibleDescription().isEmpty());
}

TEST_F(MainWindow, DockedToolbarShowsNoCaption) {
  TMainForm& window = Start();
  Show();
  EXPECT_FALSE(Part<TToolbarFrame>(window, "FloatingCaption")->isVisible());
}

TEST_F(MainWindow, OptionsAndHelpCommandsOpenTheirDialogs) {
  Start();
  Show();
  const std::size_t atStart = checkDialogRuns_.size();
  // Whatever the switch says, the command shows the check dialog.
  Part<TFileAssociations>(*window_, "FileAssociations")->CheckOnAppStart = false;
  Click(Command("FileAssocItem"));
  EXPECT_EQ(checkDialogRuns_.size(), atStart + 1);

  QString aboutCaption;
  WhenModal([&aboutCaption](QWidget& dialog) {
    aboutCaption = dialog.windowTitle();
    dialog.close();
  });
  Click(Command("AboutItem"));
  EXPECT_EQ(aboutCaption, QStringLiteral("O aplikaci"));
}

TEST_F(MainWindow, CaptionAndApplicationTitleFollowTheDocumentTitle) {
  struct TCase {
    const char* Name;
    const char* File;
    const char* Caption;
  };
  // Only the final ".fld" is dropped, so "plan.old.fld" shows as "plan.old". Qt treats "[*]" in a
  // window title as the place of its modified mark, and the name must still appear with those
  // characters intact.
  const TCase cases[] = {
      {"plain", "plan.fld", "plan - Folion"},
      {"Czech letters", "Poznámky k účtům.fld", "Poznámky k účtům - Folion"},
      {"two dots", "plan.old.fld", "plan.old - Folion"},
      {"the modified mark of Qt", "a[*]b.fld", "a[*]b - Folion"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Windows allows no "*" in a file name: that row cannot exist there.
    if (QString::fromUtf8(c.File).contains(QLatin1Char('*')) &&
        QDir::separator() == QLatin1Char('\\'))
      continue;
    const QString path = WriteDocument(QString::fromUtf8(c.File), {{"Skupina", {"Strana"}}});
    // Every row starts the application anew with its document as the argument. The group and page
    // inside the document play no part in the expected caption.
    Start({path});
    EXPECT_EQ(ShownCaption(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(ApplicationTitle(), QString::fromUtf8(c.Caption));
  }
}

}  // namespace
}  // namespace folion::testing
