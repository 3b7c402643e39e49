// The outline editor's commands: the tree's and the Edit menu's, the drag in
// the tree and the font dialog.
#include <QScopedValueRollback>
#include <QTextCursor>

#include "AppDocument.h"
#include "CodePage1250.h"
#include "OutlineEditorImpl.h"
#include "OutlineRules.h"

namespace folion {

namespace {

// Converted once, on the first call, to the document's code page, because records hold their names
// as bytes and not as QString.
const std::string& NewGroupName() {
  static const std::string name = Utf8ToCp1250("Nová skupina");
  return name;
}

const std::string& NewPageName() {
  static const std::string name = Utf8ToCp1250("Nová stránka");
  return name;
}

}  // namespace

// Expects the editing layer to append: with three groups before, Count() is 4 afterwards and the
// new node is row 3. Item -1 in NodeAt stands for the group itself.
void TOutlineEditor::TreeAddGroup() {
  Impl& d = *impl_;
  // While own is above zero, Applied and Settled return at once, so the view is not rebuilt in the
  // middle of the command. The command must therefore select and show the result itself. The count
  // nests: Prepare raises it from 1 to 2 and back.
  TOwnCall ownCall(d.own, d.own + 1);
  // Pending text and an open name editor are committed before the records change, while both still
  // belong to the record they were typed for.
  d.Prepare();
  auto group = std::make_unique<TFLDGroup>();
  group->Name = NewGroupName();
  d.editing.AddGroup(std::move(group));
  const QModelIndex node = d.model->NodeAt(d.doc.Groups.Count() - 1, -1);
  d.SelectNode(node);
  d.tree->StartEditing(node);
  // The name typed now is undone with the group.
  d.editing.JoinNextRename(TPageTreeModel::PositionOf(node));
  d.ShowPageTitle();
  d.ShowPageText();
}

void TOutlineEditor::TreeAddItem() {
  Impl& d = *impl_;
  if (d.doc.CurrentGroup == -1) return;
  TOwnCall ownCall(d.own, d.own + 1);
  d.Prepare();
  // A copy, so that the lookup below stays in this group wherever AddPage leaves the position.
  const std::int32_t g = d.doc.CurrentGroup;
  auto page = std::make_unique<TFLDItem>();
  page->Name = NewPageName();
  d.editing.AddPage(g, std::move(page));
  const QModelIndex node = d.model->NodeAt(g, d.doc.Groups.Get(g).Items.Count() - 1);
  // Opens the group first if it is collapsed, so that the name editor has a visible row.
  d.SelectNode(node);
  d.tree->StartEditing(node);
  d.editing.JoinNextRename(TPageTreeModel::PositionOf(node));
  d.ShowPageTitle();
  d.ShowPageText();
}

void TOutlineEditor::TreeRename() {
  Impl& d = *impl_;
  const QModelIndex node = d.tree->currentIndex();
  if (node.isValid() && !d.tree->NameEditor()) d.tree->StartEditing(node);
}

void TOutlineEditor::TreeDelete() {
  Impl& d = *impl_;
  const QModelIndex node = d.tree->currentIndex();
  if (!node.isValid()) return;
  TOwnCall ownCall(d.own, d.own + 1);
  d.Prepare();
  const TAppDocument& doc = d.doc;
  // The selected node is the position's: the layer clamps the position to
  // what is left. Its node takes the selection; with none left the text box
  // goes empty and disabled.
  d.editing.Delete({doc.CurrentGroup, doc.CurrentItem});
  d.SelectNode(d.model->NodeAt(doc.CurrentGroup, doc.CurrentItem));
  d.ShowPageTitle();
}

void TOutlineEditor::TreeMoveUp() { impl_->Move(-1); }
void TOutlineEditor::TreeMoveDown() { impl_->Move(+1); }

void TOutlineEditor::TreeChangeTag() {
  Impl& d = *impl_;
  // Acts on a group only when the group itself is selected, not one of its pages.
  if (d.doc.CurrentGroup != -1 && d.doc.CurrentItem == -1) {
    TOwnCall ownCall(d.own, d.own + 1);
    d.editing.ChangeTag(d.doc.CurrentGroup);
  }
  d.tree->viewport()->update();
}

// The target is worked out before Prepare, so at the first node nothing is committed. SelectNode
// and Prepare raise own themselves.
void TOutlineEditor::TreePrevNode() {
  Impl& d = *impl_;
  const TPosition target = PreviousPosition(d.doc.Groups, d.Selected());
  if (target.IsNone()) return;
  d.Prepare();
  d.SelectNode(d.model->NodeAt(target));
}

void TOutlineEditor::TreeNextNode() {
  Impl& d = *impl_;
  const TPosition target = NextPosition(d.doc.Groups, d.Selected());
  if (target.IsNone()) return;
  d.Prepare();
  d.SelectNode(d.model->NodeAt(target));
}

// Tells whether a drop here would be accepted. A closed group under the pointer opens even when
// the answer is no, so that its pages can be reached during the drag.
bool TOutlineEditor::PageTreeDragOver(const QPoint& point) {
  Impl& d = *impl_;
  const QModelIndex under = d.tree->indexAt(point);
  const TPosition target = TPageTreeModel::PositionOf(under);
  const bool accepted = DropAccepted(d.Selected(), target);
  if (target.IsGroup()) {
    const TFLDGroup& group = d.doc.Groups.Get(target.Group);
    if (!group.Expanded) {
      {
        TOwnCall ownCall(d.own, d.own + 1);
        d.editing.SetExpanded(target.Group, true);
      }
      // An empty group has no rows to open; for it only the Expanded flag is set.
      if (group.Items.Count() > 0) d.tree->expand(under);
    }
  }
  return accepted;
}

void TOutlineEditor::PageTreeDragDrop(const QPoint& point) {
  Impl& d = *impl_;
  const TPosition dragged = d.Selected();
  const TPosition target = TPageTreeModel::PositionOf(d.tree->indexAt(point));
  // A refused drop returns before Prepare, leaving document and pending typing untouched.
  if (!DropAccepted(dragged, target)) return;
  TOwnCall ownCall(d.own, d.own + 1);
  d.Prepare();
  d.editing.Drop(dragged, target);
  // Rows may have shifted, so the node is looked up afresh from the document's position.
  d.SelectNode(d.model->NodeAt(d.doc.CurrentGroup, d.doc.CurrentItem));
}

// An open name editor undoes its own typing and the document stays as it is. Otherwise pending
// text is committed first, so that it is part of the history Undo works on. Here own is not
// raised, because Applied and Settled must run.
void TOutlineEditor::EditUndo() {
  Impl& d = *impl_;
  if (QLineEdit* editor = d.ActiveNameEditor()) {
    editor->undo();
    return;
  }
  d.binding->Commit();
  // What the step changes reaches the views through Applied and Settled.
  d.editing.Undo();
}

void TOutlineEditor::EditRedo() {
  Impl& d = *impl_;
  if (QLineEdit* editor = d.ActiveNameEditor()) {
    editor->redo();
    return;
  }
  d.binding->Commit();
  d.editing.Redo();
}

void TOutlineEditor::EditCut() {
  impl_->EditTarget([](QLineEdit& name) { name.cut(); },
                    [](TPageTextEdit& box) {
                      TSingleEditScope single(box);
                      box.cut();
                    });
}

void TOutlineEditor::EditCopy() {
  impl_->EditTarget([](QLineEdit& name) { name.copy(); }, [](TPageTextEdit& box) { box.copy(); });
}

void TOutlineEditor::EditPaste() {
  impl_->EditTarget([](QLineEdit& name) { name.paste(); },
                    [](TPageTextEdit& box) {
                      TSingleEditScope single(box);
                      box.paste();
                    });
}

void TOutlineEditor::EditDelete() {
  impl_->EditTarget(
      [](QLineEdit& name) {
        // Without a selection, del() would remove the character after the cursor.
        if (name.hasSelectedText()) name.del();
      },
      [](TPageTextEdit& box) {
        TSingleEditScope single(box);
        // textCursor() returns a copy, so it is set back after the removal.
        QTextCursor cursor = box.textCursor();
        cursor.removeSelectedText();
        box.setTextCursor(cursor);
      });
}

void TOutlineEditor::EditSelectAll() {
  impl_->EditTarget([](QLineEdit& name) { name.selectAll(); },
                    [](TPageTextEdit& box) { box.selectAll(); });
}

void TOutlineEditor::OptionsFont() {
  Impl& d = *impl_;
  const std::optional<TFontChoice> choice =
      d.prompts.ChooseFont(d.dialogParent, {d.text->font(), d.text->TextColor()},
                           [this](const TFontChoice& applied) { FontDlgApply(applied); });
  // An empty choice changes nothing here; what the callback has already applied stays.
  if (choice) FontDlgApply(*choice);
}

// Changes only the text box: no edit reaches the document, so Undo does not take it back.
void TOutlineEditor::FontDlgApply(const TFontChoice& choice) {
  impl_->text->setFont(choice.Font);
  impl_->text->SetTextColor(choice.Color);
}

}  // namespace folion
