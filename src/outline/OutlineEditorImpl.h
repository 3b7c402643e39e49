#pragma once

// The outline editor's state, shared by its units (OutlineEditor.cpp builds
// and syncs the views, OutlineCommands.cpp runs the commands).

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <memory>
#include <vector>

#include "DocumentEditor.h"
#include "OutlineEditor.h"
#include "PageTextBinding.h"
#include "PageTextEdit.h"
#include "PageTreeModel.h"
#include "PageTreeView.h"
#include "Prompts.h"

namespace folion {

struct TOutlineEditor::Impl final : TEditObserver {
  Impl(TOutlineEditor& owner, TDocumentEditor& editing, std::unique_ptr<TDocumentEditor> own,
       TPrompts& prompts, QWidget* dialogParent);
  ~Impl() override;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  TPosition Selected() const { return TPageTreeModel::PositionOf(tree->currentIndex()); }
  // The views' signals and callbacks, each reaching the document.
  void ConnectViews();
  void SelectNode(const QModelIndex& node);
  void RevealGroup(std::int32_t group);
  void PageTreeChange(const QModelIndex& node);
  void PageTreeExpanded(const QModelIndex& node);
  void PageTreeCollapsed(const QModelIndex& node);
  void PageTreeEdited(TPosition position);
  void ShowPageTitle();
  void ShowPageText() { binding->Show(); }
  // Before a command changes the outline: the text and a name being edited
  // are stored first.
  void Prepare();
  void Move(int step);
  // Expands the group nodes whose groups say so.
  void ExpandFromDocument();
  // Brings tree, title and text in step with what others changed.
  void SyncView();
  void BeginReset() override;
  void Applied(const TEdit& edit) override;
  void Settled() override;
  QLineEdit* ActiveNameEditor() const { return qobject_cast<QLineEdit*>(tree->NameEditor()); }
  bool TextBound() const { return text->isEnabled(); }
  // An Edit menu command goes to the name being edited, else to the text box
  // while it shows a record.
  template <class TOnName, class TOnText>
  void EditTarget(TOnName onName, TOnText onText) {
    if (QLineEdit* editor = ActiveNameEditor()) {
      onName(*editor);
    } else if (TextBound()) {
      onText(*text);
    }
  }

  TOutlineEditor& owner;
  std::unique_ptr<TDocumentEditor> ownEditing;
  TDocumentEditor& editing;
  const TAppDocument& doc;
  TPrompts& prompts;
  QPointer<QWidget> dialogParent;
  // Parent of the controls when the window gives none; the window's splitter
  // takes them over as it lays them out.
  std::unique_ptr<QWidget> ownHost;
  TPageTreeModel* model = nullptr;
  QPointer<TPageTreeView> tree;
  QPointer<QWidget> panel1;
  QPointer<QFrame> panel2;
  QPointer<QLabel> title;
  QPointer<TPageTextEdit> text;
  std::unique_ptr<TPageTextBinding> binding;
  std::vector<QMetaObject::Connection> connections;
  // Set while the program itself moves the tree's selection: the position is
  // then set by the command, not by the selection handler.
  bool selecting = false;
  // Nesting of this editor's own calls into the editing layer: what they
  // change, the calling command shows itself.
  int own = 0;
  // Others changed the document; the view catches up when they are done.
  bool stale = false;
  // A reset was caught up with at Settled and nothing has changed since: a
  // RefreshView right after the reset finds the view already as it would
  // leave it, and does not fill the text box a second time.
  bool resetPending = false;
  bool syncedAfterReset = false;
};

// Counts one of the editor's own calls into the editing layer while it lives.
using TOwnCall = QScopedValueRollback<int>;

}  // namespace folion
