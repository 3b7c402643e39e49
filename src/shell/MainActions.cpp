#include "MainActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>
#include <initializer_list>

#include "ToolbarIcons.h"

namespace folion {

namespace {

using TMember = QAction* TMainActions::*;

// One command as data. Member chooses the TMainActions field that receives the action, so a field
// without a row stays null, and a field with two rows would keep only the later action.
struct TActionRow {
  TMember Member;
  // Becomes the object name; read as Latin-1, unlike the caption and the hint, so keep it plain
  // ASCII.
  const char* Name;
  // UTF-8, with "&" before the letter that serves as the mnemonic.
  const char* Caption;
  // UTF-8, cut at its first "|" by ShortHint and LongHint; an empty one leaves both tips empty.
  const char* Hint;
  int Shortcut;      // combined key, 0 for none
  const char* Icon;  // toolbar picture, null for none
  // A checkable command also starts out checked.
  bool Checkable;
  // False greys the command out in the menu and on the toolbar alike and silences its shortcut.
  bool Enabled;
};

constexpr int Key(QKeyCombination combination) { return combination.toCombined(); }

// clang-format off
const TActionRow kActions[] = {
  {&TMainActions::NewItem, "NewItem", "&Nový", "Nový|Vytvoří nový dokument.", Key(Qt::CTRL | Qt::Key_N), "new", false, true},
  {&TMainActions::OpenItem, "OpenItem", "&Otevřít...", "Otevřít|Otevře stávající dokument.", Key(Qt::CTRL | Qt::Key_O), "open", false, true},
  {&TMainActions::RecentFilesItem, "RecentFilesItem", "&Poslední soubory", "", 0, nullptr, false, true},
  {&TMainActions::VersionsItem, "VersionsItem", "Předchozí &verze...", "Předchozí verze|Otevře některou z dříve uložených verzí dokumentu.", 0, nullptr, false, true},
  {&TMainActions::SaveItem, "SaveItem", "&Uložit", "Uložit|Uloží aktivní dokument.", Key(Qt::CTRL | Qt::Key_S), "save", false, true},
  {&TMainActions::SaveAsItem, "SaveAsItem", "Uložit &jako...", "Uložit jako|Uloží aktivní dokument pod jiným jménem.", 0, nullptr, false, true},
  {&TMainActions::ExportItem, "ExportItem", "E&xportovat...", "Exportovat|Uloží dokument jako text, Markdown, HTML, OPML nebo PDF.", Key(Qt::CTRL | Qt::Key_E), nullptr, false, true},
  {&TMainActions::ImportItem, "ImportItem", "&Importovat...", "Importovat|Otevře poznámky z jiného programu (OPML, Markdown, text, CherryTree, TreeLine) jako nový dokument.", Key(Qt::CTRL | Qt::SHIFT | Qt::Key_O), nullptr, false, true},
  {&TMainActions::PrintItem, "PrintItem", "&Tisk", "Tisk|Vytiskne aktivní dokument.", Key(Qt::CTRL | Qt::Key_P), "print", false, false},
  {&TMainActions::QuitItem, "QuitItem", "&Konec", "Konec|Ukončí aplikaci.", Key(Qt::CTRL | Qt::Key_Q), nullptr, false, true},
  {&TMainActions::UndoItem, "UndoItem", "&Zpět", "Zpět|Vrátí poslední změnu.", Key(Qt::CTRL | Qt::Key_Z), nullptr, false, true},
  {&TMainActions::RedoItem, "RedoItem", "Z&novu", "Znovu|Provede znovu vrácenou změnu.", Key(Qt::CTRL | Qt::Key_Y), nullptr, false, true},
  {&TMainActions::CutItem, "CutItem", "&Vyjmout", "Vyjmout|Přesune výběr do schránky.", Key(Qt::CTRL | Qt::Key_X), "cut", false, true},
  {&TMainActions::CopyItem, "CopyItem", "&Kopírovat", "Kopírovat|Zkopíruje výběr do schránky.", Key(Qt::CTRL | Qt::Key_C), "copy", false, true},
  {&TMainActions::PasteItem, "PasteItem", "V&ložit", "Vložit|Vloží obsah schránky.", Key(Qt::CTRL | Qt::Key_V), "paste", false, true},
  {&TMainActions::DeleteItem, "DeleteItem", "&Smazat", "Smazat|Smaže výběr.", 0, nullptr, false, true},
  {&TMainActions::SelectAllItem, "SelectAllItem", "Vy&brat vše", "Vybrat vše|Vybere celý dokument.", Key(Qt::CTRL | Qt::Key_A), nullptr, false, true},
  {&TMainActions::FindItem, "FindItem", "Na&jít...", "Najít|Najde text v zobrazené stránce.", Key(Qt::CTRL | Qt::Key_F), nullptr, false, true},
  {&TMainActions::FindNextItem, "FindNextItem", "Najít &další", "Najít další|Najde další výskyt hledaného textu.", Key(QKeyCombination(Qt::Key_F3)), nullptr, false, true},
  {&TMainActions::FindPrevItem, "FindPrevItem", "Najít &předchozí", "Najít předchozí|Najde předchozí výskyt hledaného textu.", Key(Qt::SHIFT | Qt::Key_F3), nullptr, false, true},
  {&TMainActions::ReplaceItem, "ReplaceItem", "Nah&radit...", "Nahradit|Nahradí hledaný text jiným textem.", Key(Qt::CTRL | Qt::Key_H), nullptr, false, true},
  {&TMainActions::SearchAllItem, "SearchAllItem", "&Hledat ve všech stránkách...", "Hledat ve všech stránkách|Vyhledá text ve jménech a textech všech stránek.", Key(Qt::CTRL | Qt::SHIFT | Qt::Key_F), nullptr, false, true},
  {&TMainActions::StandardItem, "StandardItem", "&Standartní", "Zobrazí/skryje standartní panel nástrojů.", 0, nullptr, true, true},
  {&TMainActions::StatusBarItem, "StatusBarItem", "&Stavový řádek", "Zobrazí/skryje stavový řádek.", 0, nullptr, true, true},
  {&TMainActions::NewGroupItem, "NewGroupItem", "Nová s&kupina", "Nová skupina|Vytvoří novou skupinu.", Key(QKeyCombination(Qt::Key_F7)), "addgroup", false, true},
  {&TMainActions::NewPageItem, "NewPageItem", "&Nová stránka", "Nová stránka|Vytvoří novou stránku.", Key(QKeyCombination(Qt::Key_Insert)), "additem", false, true},
  {&TMainActions::RenameItem, "RenameItem", "&Přejmenovat", "Přejmenovat|Přejmenuje vybranou položku.", Key(QKeyCombination(Qt::Key_F2)), "rename", false, true},
  {&TMainActions::ChangeTagItem, "ChangeTagItem", "&Změnit barvu", "Změnit barvu|Cyklicky mění barvu ikony skupiny.", 0, "changetag", false, true},
  {&TMainActions::DeleteItem2, "DeleteItem2", "&Smazat", "Smazat|Smaže vybranou položku.", Key(QKeyCombination(Qt::Key_F8)), "delete", false, true},
  {&TMainActions::PrevNodeItem, "PrevNodeItem", "Před&chozí položka", "Předchozí položka|Vybere předchozí položku.", Key(Qt::CTRL | Qt::Key_PageUp), nullptr, false, true},
  {&TMainActions::NextNodeItem, "NextNodeItem", "Nás&ledující položka", "Následující položka|Vybere následující položku.", Key(Qt::CTRL | Qt::Key_PageDown), nullptr, false, true},
  {&TMainActions::MoveUpItem, "MoveUpItem", "Posunout na&horu", "Posunout nahoru|Posune vybranou položku nahoru.", Key(Qt::SHIFT | Qt::CTRL | Qt::Key_PageUp), "moveup", false, true},
  {&TMainActions::MoveDownItem, "MoveDownItem", "Posunout &dolů", "Posunout dolů|Posune vybranou položku dolů.", Key(Qt::SHIFT | Qt::CTRL | Qt::Key_PageDown), "movedown", false, true},
  {&TMainActions::FontItem, "FontItem", "&Písmo...", "", 0, nullptr, false, true},
  {&TMainActions::FileAssocItem, "FileAssocItem", "&Asociace souborů...", "Asociace souborů|Upraví asociace souborů.", 0, nullptr, false, true},
  {&TMainActions::AboutItem, "AboutItem", "&O aplikaci...", "Info|Zobrazí informace o aplikaci.", 0, nullptr, false, true},
};
// clang-format on

// Commands with a second shortcut besides the one in the table.
const struct {
  // Needs a row in kActions too, since the constructor reads the first shortcut from the finished
  // action.
  TMember Member;
  int Shortcut;
} kSecondShortcuts[] = {
    {&TMainActions::RedoItem, Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
};

// A menu's entries: an action, or a separator with its name.
struct TMenuEntry {
  // Null marks a separator; Fill decides by this field alone.
  TMember Member;
  const char* SeparatorName;
};

// Item and Separator each null the field they do not use, which keeps the two kinds of entry apart
// in the lists of FillMenuBar.
constexpr TMenuEntry Item(TMember member) { return {member, nullptr}; }
constexpr TMenuEntry Separator(const char* name) { return {nullptr, name}; }

// Appends below whatever the menu already holds, which the "&Zobrazit" menu relies on. The menu
// does not take ownership of the command actions, but it does own the separators it creates.
void Fill(QMenu& menu, std::initializer_list<TMenuEntry> entries, TMainActions& actions) {
  for (const TMenuEntry& entry : entries) {
    // Tested before use, because a null member pointer must not be applied to the object.
    if (entry.Member != nullptr)
      menu.addAction(actions.*entry.Member);
    else
      menu.addSeparator()->setObjectName(QString::fromLatin1(entry.SeparatorName));
  }
}

// The object name and the caption: both are pinned by the menu tests.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
QMenu* AddMenu(QMenuBar& bar, const char* name, const char* caption) {
  QMenu* menu = bar.addMenu(QString::fromUtf8(caption));
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

}  // namespace

// For "Nový|Vytvoří nový dokument." the bar is at index 4, so the first four characters, "Nový",
// come back.
QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? QString() : hint.left(bar);
}

// The same hint gives mid(5), "Vytvoří nový dokument." A text already cut has no bar left and
// passes unchanged, so TMainForm::ShowHint can apply this to a status tip again.
QString LongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

// Works in two passes, as the second shortcuts extend what the first pass has set.
TMainActions::TMainActions(QWidget& owner) {
  for (const TActionRow& row : kActions) {
    // Being a child of the owner only settles the lifetime. A shortcut works once its action has
    // been added to a widget, which FillMenuBar does for every row of the table.
    auto* action = new QAction(QString::fromUtf8(row.Caption), &owner);
    action->setObjectName(QString::fromLatin1(row.Name));
    const QString hint = QString::fromUtf8(row.Hint);
    // Qt falls back to the caption when the tool-tip is empty; keep it empty.
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
    if (row.Shortcut != 0) action->setShortcut(QKeySequence(row.Shortcut));
    if (row.Icon != nullptr) {
      action->setIcon(ToolbarIcon(QString::fromLatin1(row.Icon)));
      // Only the toolbar shows the pictures.
      action->setIconVisibleInMenu(false);
    }
    action->setCheckable(row.Checkable);
    // Only a starting value: TMainForm::FormShow sets both marks from the bars' real visibility.
    // The form's commands listen to triggered, which setChecked does not emit, so setting a mark
    // in code runs no command.
    if (row.Checkable) action->setChecked(true);
    action->setEnabled(row.Enabled);
    // Writes through the member pointer; for the first row this is NewItem = action.
    this->*row.Member = action;
    // All() therefore follows the table, while the menus follow the lists in FillMenuBar; to move
    // a command, change both.
    all_.push_back(action);
  }
  for (const auto& second : kSecondShortcuts) {
    QAction* action = this->*second.Member;
    // setShortcuts replaces the whole list, so the first shortcut is passed in again. Redo ends up
    // with Ctrl+Y, the primary one that the menu shows, and Ctrl+Shift+Z.
    action->setShortcuts({action->shortcut(), QKeySequence(second.Shortcut)});
  }
}

void TMainActions::FillMenuBar(QMenuBar& bar) {
  FileItem = AddMenu(bar, "FileItem", "&Soubor");
  Fill(*FileItem,
       {Item(&TMainActions::NewItem), Item(&TMainActions::OpenItem),
        Item(&TMainActions::RecentFilesItem), Item(&TMainActions::VersionsItem), Separator("N2"),
        Item(&TMainActions::SaveItem), Item(&TMainActions::SaveAsItem),
        Item(&TMainActions::ExportItem), Item(&TMainActions::ImportItem), Separator("N3"),
        Item(&TMainActions::PrintItem), Separator("N4"), Item(&TMainActions::QuitItem)},
       *this);

  EditItem = AddMenu(bar, "EditItem", "Úpr&avy");
  Fill(*EditItem,
       {Item(&TMainActions::UndoItem), Item(&TMainActions::RedoItem), Separator("N9"),
        Item(&TMainActions::CutItem), Item(&TMainActions::CopyItem), Item(&TMainActions::PasteItem),
        Item(&TMainActions::DeleteItem), Separator("N1"), Item(&TMainActions::SelectAllItem),
        Separator("FindSeparator"), Item(&TMainActions::FindItem),
        Item(&TMainActions::FindNextItem), Item(&TMainActions::FindPrevItem),
        Item(&TMainActions::ReplaceItem), Item(&TMainActions::SearchAllItem)},
       *this);

  ViewItem = AddMenu(bar, "ViewItem", "&Zobrazit");
  ToolbarsItem = ViewItem->addMenu(QStringLiteral("&Panely nástrojů"));
  ToolbarsItem->setObjectName(QStringLiteral("ToolbarsItem"));
  Fill(*ToolbarsItem, {Item(&TMainActions::StandardItem)}, *this);
  Fill(*ViewItem, {Separator("N5"), Item(&TMainActions::StatusBarItem)}, *this);

  TreeItem = AddMenu(bar, "TreeItem", "S&trom");
  Fill(*TreeItem,
       {Item(&TMainActions::NewGroupItem), Item(&TMainActions::NewPageItem), Separator("N6"),
        Item(&TMainActions::RenameItem), Item(&TMainActions::ChangeTagItem),
        Item(&TMainActions::DeleteItem2), Separator("N7"), Item(&TMainActions::PrevNodeItem),
        Item(&TMainActions::NextNodeItem), Separator("N8"), Item(&TMainActions::MoveUpItem),
        Item(&TMainActions::MoveDownItem)},
       *this);

  OptionsItem = AddMenu(bar, "OptionsItem", "&Nastavení");
  Fill(*OptionsItem, {Item(&TMainActions::FontItem), Item(&TMainActions::FileAssocItem)}, *this);

  HelpItem = AddMenu(bar, "HelpItem", "Nápo&věda");
  Fill(*HelpItem, {Item(&TMainActions::AboutItem)}, *this);
}

// Each command used here has an Icon in kActions. One without a picture would show its caption as
// text on the button.
void TMainActions::FillToolBar(QToolBar& bar) {
  struct TButton {
    TMember Member;
    const char* Name;  // a button, or a separator when Member is null
  };
  const TButton buttons[] = {
      {&TMainActions::NewItem, "NewBtn"},
      {&TMainActions::OpenItem, "OpenBtn"},
      {&TMainActions::SaveItem, "SaveBtn"},
      {nullptr, "ToolbarSep971"},
      {&TMainActions::PrintItem, "PrintBtn"},
      {nullptr, "ToolbarSep972"},
      {&TMainActions::CutItem, "CutBtn"},
      {&TMainActions::CopyItem, "CopyBtn"},
      {&TMainActions::PasteItem, "PasteBtn"},
      {nullptr, "ToolbarSep973"},
      {&TMainActions::NewGroupItem, "AddGroupBtn"},
      {&TMainActions::NewPageItem, "AddItemBtn"},
      {nullptr, "ToolbarSep974"},
      {&TMainActions::RenameItem, "RenameBtn"},
      {&TMainActions::ChangeTagItem, "ChangeTagBtn"},
      {&TMainActions::DeleteItem2, "DeleteBtn"},
      {nullptr, "ToolbarSep975"},
      {&TMainActions::MoveUpItem, "MoveUpBtn"},
      {&TMainActions::MoveDownItem, "MoveDownBtn"},
  };
  for (const TButton& button : buttons) {
    // A separator is itself an action made by the bar, so it takes the name directly.
    if (button.Member == nullptr) {
      bar.addSeparator()->setObjectName(QString::fromLatin1(button.Name));
      continue;
    }
    QAction* action = this->*button.Member;
    bar.addAction(action);
    // The name goes to the button widget, which exists only after addAction; the shared action
    // keeps its own, so "NewBtn" shows "NewItem". widgetForAction can return null, hence the test.
    if (QWidget* widget = bar.widgetForAction(action))
      widget->setObjectName(QString::fromLatin1(button.Name));
  }
}

}  // namespace folion
