#pragma once

#include <QColor>
#include <QFont>
#include <QModelIndex>
#include <QObject>
#include <cstdint>
#include <memory>

class QAbstractItemModel;
class QLabel;
class QPoint;
class QPlainTextEdit;
class QTreeView;
class QWidget;

namespace folion {

class TAppDocument;
class TDocumentEditor;
class TPrompts;
struct TFontChoice;

// The outline editor of the main window: the page tree, the title strip and
// the text box, bound to the window's one document and its current position.
// The window creates it, places PageTree() and Panel1() either side of its
// splitter and routes the Tree, Edit and font commands here. Every change it
// makes goes through the document's editor; it follows the changes others
// make there (undo, redo, a replace) once each of them is done.
class TOutlineEditor : public QObject {
  Q_OBJECT
 public:
  TOutlineEditor(TDocumentEditor& editing, TPrompts& prompts, QWidget* dialogParent,
                 QObject* parent = nullptr);
  // With an editing layer of its own over the document.
  TOutlineEditor(TAppDocument& document, TPrompts& prompts, QWidget* dialogParent,
                 QObject* parent = nullptr);
  ~TOutlineEditor() override;

  QTreeView* PageTree() const;
  // Panel2 with PageTitle on top, PageText below.
  QWidget* Panel1() const;
  QLabel* PageTitle() const;
  QPlainTextEdit* PageText() const;
  TDocumentEditor& Editing() const;

  // The text box's font and text colour (persisted by the window); an invalid
  // colour is the system's window-text colour.
  QFont PageTextFont() const;
  void SetPageTextFont(const QFont& font);
  QColor PageTextColor() const;
  void SetPageTextColor(const QColor& color);

  // Rebuilds the tree from the document and selects the node of the position.
  void RefreshView();
  // Brings the current record in step with the text box; the window calls it
  // before anything reads the document (saving, for one).
  void CommitText();

  // The model PageTree() shows: one row per group, its pages below it.
  QAbstractItemModel* PageTreeModel() const;
  // The tree node of a position, invalid when there is none.
  QModelIndex NodeAt(std::int32_t group, std::int32_t item) const;
  // The in-place name editor while a name is being edited, else null.
  QWidget* NameEditor() const;

  // A drag of the selected node over a point of the tree's viewport: whether a
  // drop there is accepted. Hovering a collapsed group expands it.
  bool PageTreeDragOver(const QPoint& point);
  // The drop of the selected node at a point of the tree's viewport.
  void PageTreeDragDrop(const QPoint& point);
  // Gives the text box the font and colour at once (the font dialog's Apply).
  void FontDlgApply(const TFontChoice& choice);

 signals:
  // The document's position has been set from the tree (or left as it was
  // when no node is selected); title and text show it.
  void PositionChanged();

 public slots:
  void TreeAddGroup();
  void TreeAddItem();
  void TreeRename();
  void TreeDelete();
  void TreeMoveUp();
  void TreeMoveDown();
  void TreeChangeTag();
  void TreePrevNode();
  void TreeNextNode();

  // The in-place name editor, while open, keeps its own undo.
  void EditUndo();
  void EditRedo();
  void EditCut();
  void EditCopy();
  void EditPaste();
  void EditDelete();
  void EditSelectAll();

  void OptionsFont();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace folion
