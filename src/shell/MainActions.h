#pragma once

#include <QString>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace folion {

// A hint is one text: the short part, "|", the long part. The short part is
// the tool-tip, the long part the status-bar text; without "|" it is all long.
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);

// Every command of the main window, each one QAction with its caption,
// shortcut, tool-tip and status tip, and the menu and toolbar built from them.
// The actions and menus belong to the owner widget.
class TMainActions final {
 public:
  explicit TMainActions(QWidget& owner);
  TMainActions(const TMainActions&) = delete;
  TMainActions& operator=(const TMainActions&) = delete;

  // "&Soubor"
  QAction* NewItem = nullptr;
  QAction* OpenItem = nullptr;
  QAction* RecentFilesItem = nullptr;  // the recent-files list hangs its submenu here
  QAction* VersionsItem = nullptr;
  QAction* SaveItem = nullptr;
  QAction* SaveAsItem = nullptr;
  QAction* ExportItem = nullptr;
  QAction* ImportItem = nullptr;
  QAction* PrintItem = nullptr;
  QAction* QuitItem = nullptr;
  // "Úpr&avy"
  QAction* UndoItem = nullptr;
  QAction* RedoItem = nullptr;
  QAction* CutItem = nullptr;
  QAction* CopyItem = nullptr;
  QAction* PasteItem = nullptr;
  QAction* DeleteItem = nullptr;
  QAction* SelectAllItem = nullptr;
  QAction* FindItem = nullptr;
  QAction* FindNextItem = nullptr;
  QAction* FindPrevItem = nullptr;
  QAction* ReplaceItem = nullptr;
  QAction* SearchAllItem = nullptr;
  // "&Zobrazit"
  QAction* StandardItem = nullptr;
  QAction* StatusBarItem = nullptr;
  // "S&trom"
  QAction* NewGroupItem = nullptr;
  QAction* NewPageItem = nullptr;
  QAction* RenameItem = nullptr;
  QAction* ChangeTagItem = nullptr;
  QAction* DeleteItem2 = nullptr;
  QAction* PrevNodeItem = nullptr;
  QAction* NextNodeItem = nullptr;
  QAction* MoveUpItem = nullptr;
  QAction* MoveDownItem = nullptr;
  // "&Nastavení"
  QAction* FontItem = nullptr;
  QAction* FileAssocItem = nullptr;
  // "Nápo&věda"
  QAction* AboutItem = nullptr;

  // The submenus, filled by FillMenuBar.
  QMenu* FileItem = nullptr;
  QMenu* EditItem = nullptr;
  QMenu* ViewItem = nullptr;
  QMenu* ToolbarsItem = nullptr;
  QMenu* TreeItem = nullptr;
  QMenu* OptionsItem = nullptr;
  QMenu* HelpItem = nullptr;

  // The command actions, in menu order.
  const std::vector<QAction*>& All() const { return all_; }

  void FillMenuBar(QMenuBar& bar);
  // The buttons and separators, left to right, named after the buttons.
  void FillToolBar(QToolBar& bar);

 private:
  std::vector<QAction*> all_;
};

}  // namespace folion
