#include "OutlineEditor.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <vector>

#include "AppDocument.h"
#include "CodePage1250.h"
#include "CommandBoundary.h"
#include "DocumentEditor.h"
#include "OutlineRules.h"
#include "PageTextBinding.h"
#include "PageTextEdit.h"
#include "PageTreeModel.h"
#include "PageTreeView.h"
#include "Prompts.h"
#include "TextCodec.h"

namespace folion {
namespace {

const std::string& NewGroupName() {
  static const std::string name = Utf8ToCp1250("Nová skupina");
  return name;
}

const std::string& NewPageName() {
  static const std::string name = Utf8ToCp1250("Nová stránka");
  return name;
}

QFont DefaultPageTextFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(13);
  return font;
}

QFont PageTitleFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(19);
  return font;
}

}  // namespace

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
  TAppDocument& doc;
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
};

namespace {

class TOwnScope {
 public:
  explicit TOwnScope(int& own) : own_(own) { ++own_; }
  ~TOwnScope() { --own_; }
  TOwnScope(const TOwnScope&) = delete;
  TOwnScope& operator=(const TOwnScope&) = delete;

 private:
  int& own_;
};

class TSingleEdit {
 public:
  explicit TSingleEdit(TPageTextEdit& box) : box_(box) { box_.BeginSingleEdit(); }
  ~TSingleEdit() { box_.EndSingleEdit(); }
  TSingleEdit(const TSingleEdit&) = delete;
  TSingleEdit& operator=(const TSingleEdit&) = delete;

 private:
  TPageTextEdit& box_;
};

}  // namespace

TOutlineEditor::Impl::Impl(TOutlineEditor& owner_, TDocumentEditor& editing_,
                           std::unique_ptr<TDocumentEditor> own_, TPrompts& prompts_,
                           QWidget* dialogParent_)
    : owner(owner_),
      ownEditing(std::move(own_)),
      editing(editing_),
      doc(editing_.Document()),
      prompts(prompts_),
      dialogParent(dialogParent_) {
  QWidget* host = dialogParent_;
  if (!host) {
    ownHost = std::make_unique<QWidget>();
    host = ownHost.get();
  }
  model = new TPageTreeModel(editing, &owner);

  tree = new TPageTreeView(host);
  tree->setObjectName(QStringLiteral("PageTree"));
  tree->setModel(model);
  tree->resize(160, tree->height());

  panel1 = new QWidget(host);
  panel1->setObjectName(QStringLiteral("Panel1"));
  auto* layout = new QVBoxLayout(panel1);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panel2 = new QFrame(panel1);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel2->setFixedHeight(29);
  panel2->setAutoFillBackground(true);
  QPalette strip = panel2->palette();
  strip.setColor(QPalette::Window, strip.color(QPalette::WindowText));
  panel2->setPalette(strip);

  title = new QLabel(QStringLiteral("PageTitle"), panel2);
  title->setObjectName(QStringLiteral("PageTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(PageTitleFont());
  QPalette label = title->palette();
  label.setColor(QPalette::WindowText, label.color(QPalette::Base));
  title->setPalette(label);
  title->move(8, 2);
  title->adjustSize();

  text = new TPageTextEdit(panel1);
  text->setObjectName(QStringLiteral("PageText"));
  text->setFont(DefaultPageTextFont());
  layout->addWidget(panel2);
  layout->addWidget(text);

  binding = std::make_unique<TPageTextBinding>(editing, *text);
  editing.AddObserver(*this);

  ConnectViews();
}

void TOutlineEditor::Impl::ConnectViews() {
  model->SetGroupOpenTest(
      [this](std::int32_t group) { return tree && tree->isExpanded(model->NodeAt(group, -1)); });
  connections.push_back(ConnectGuarded(
      tree->selectionModel(), &QItemSelectionModel::currentChanged, &owner,
      [this](const QModelIndex& current) {
        // Rows inserted, removed or moved shift the selection; the position
        // is the editing layer's to fit then.
        if (selecting || editing.Busy()) return;
        // The view makes a node current without selecting it when it takes
        // the focus with nothing selected; the position's node is selected.
        if (current.isValid() && !tree->selectionModel()->isSelected(current)) {
          QScopedValueRollback<bool> programSelects(selecting, true);
          tree->selectionModel()->select(
              current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        PageTreeChange(current);
      }));
  connections.push_back(
      ConnectGuarded(tree, &QTreeView::expanded, &owner,
                     [this](const QModelIndex& node) { PageTreeExpanded(node); }));
  connections.push_back(
      ConnectGuarded(tree, &QTreeView::collapsed, &owner,
                     [this](const QModelIndex& node) { PageTreeCollapsed(node); }));
  connections.push_back(ConnectGuarded(model, &TPageTreeModel::NameEdited, &owner,
                                       [this](TPosition position) { PageTreeEdited(position); }));
  connections.push_back(
      ConnectGuarded(text, &TPageTextEdit::KeyReleased, &owner, [this] { binding->SaveCaret(); }));
  connections.push_back(ConnectGuarded(text, &TPageTextEdit::MouseReleased, &owner,
                                       [this] { binding->SaveCaret(); }));
  // Called from the view's event handlers; a drop and a rename reach the
  // document like a command.
  tree->OnDragOver = [this](const QPoint& point) { return owner.PageTreeDragOver(point); };
  tree->OnDrop = [this](const QPoint& point) {
    RunCommand([&] { owner.PageTreeDragDrop(point); });
  };
  tree->OnDoubleClick = [this] { RunCommand([&] { owner.TreeRename(); }); };
}

TOutlineEditor::Impl::~Impl() {
  editing.RemoveObserver(*this);
  for (const auto& connection : connections) QObject::disconnect(connection);
  model->SetGroupOpenTest({});
  if (tree) {
    tree->OnDragOver = nullptr;
    tree->OnDrop = nullptr;
    tree->OnDoubleClick = nullptr;
    tree->setModel(nullptr);
  }
  // The model observes the editing layer, which may go with this object.
  std::unique_ptr<TPageTreeModel> gone(model);
  model = nullptr;
}

void TOutlineEditor::Impl::SelectNode(const QModelIndex& node) {
  if (node.isValid() && node.parent().isValid()) RevealGroup(node.parent().row());
  {
    QScopedValueRollback<bool> programSelects(selecting, true);
    if (node.isValid()) {
      tree->selectionModel()->setCurrentIndex(
          node, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      tree->scrollTo(node);
    } else {
      tree->selectionModel()->clear();
    }
  }
  PageTreeChange(node);
}

void TOutlineEditor::Impl::RevealGroup(std::int32_t group) {
  const QModelIndex node = model->NodeAt(group, -1);
  if (!node.isValid() || model->rowCount(node) == 0) return;
  if (!tree->isExpanded(node)) {
    tree->expand(node);  // runs PageTreeExpanded through the signal
  } else if (!doc.Groups.Get(group).Expanded) {
    PageTreeExpanded(node);
  }
}

void TOutlineEditor::Impl::PageTreeChange(const QModelIndex& node) {
  binding->Commit();
  if (node.isValid()) {
    TOwnScope scope(own);
    editing.SetPosition(TPageTreeModel::PositionOf(node));
  }
  ShowPageTitle();
  ShowPageText();
  emit owner.PositionChanged();
}

void TOutlineEditor::Impl::PageTreeExpanded(const QModelIndex& node) {
  const TPosition position = TPageTreeModel::PositionOf(node);
  if (!position.IsGroup()) return;
  {
    TOwnScope scope(own);
    editing.SetExpanded(position.Group, true);
  }
  tree->viewport()->update();
}

void TOutlineEditor::Impl::PageTreeCollapsed(const QModelIndex& node) {
  const TPosition position = TPageTreeModel::PositionOf(node);
  if (!position.IsGroup()) return;
  {
    TOwnScope scope(own);
    editing.SetExpanded(position.Group, false);
  }
  tree->viewport()->update();
  // A selected page does not stay hidden: its group takes the selection.
  if (tree->currentIndex().parent() == node) SelectNode(node);
}

void TOutlineEditor::Impl::PageTreeEdited(TPosition) { ShowPageTitle(); }

void TOutlineEditor::Impl::ShowPageTitle() {
  QString caption;
  if (doc.CurrentGroup != -1) {
    const TFLDGroup& group = doc.Groups.Get(doc.CurrentGroup);
    caption =
        BytesToQString(doc.CurrentItem == -1 ? group.Name : group.Items.Get(doc.CurrentItem).Name);
  }
  title->setText(caption);
  title->adjustSize();
}

void TOutlineEditor::Impl::Prepare() {
  TOwnScope scope(own);
  binding->Commit();
  tree->CommitNameEditor();
}

void TOutlineEditor::Impl::Move(int step) {
  const QModelIndex node = tree->currentIndex();
  if (!node.isValid()) return;
  Prepare();
  const TPosition position = TPageTreeModel::PositionOf(node);
  bool moved = false;
  {
    TOwnScope scope(own);
    moved = step < 0 ? editing.MoveUp(position) : editing.MoveDown(position);
  }
  // When nothing moves, nothing else happens.
  if (moved) SelectNode(model->NodeAt(doc.CurrentGroup, doc.CurrentItem));
}

void TOutlineEditor::Impl::ExpandFromDocument() {
  // Expanding right after a reset only records the state; the tree lays
  // itself out once.
  for (std::int32_t g = 0; g < doc.Groups.Count(); ++g) {
    const TFLDGroup& group = doc.Groups.Get(g);
    const QModelIndex node = model->NodeAt(g, -1);
    if (group.Expanded && group.Items.Count() > 0 && !tree->isExpanded(node)) tree->expand(node);
  }
}

void TOutlineEditor::Impl::SyncView() {
  stale = false;
  // The record the box showed may have moved or gone: it is shown afresh.
  binding->Detach();
  ExpandFromDocument();
  const QModelIndex node = model->NodeAt(doc.CurrentGroup, doc.CurrentItem);
  if (node.isValid()) {
    SelectNode(node);
  } else {
    {
      QScopedValueRollback<bool> programSelects(selecting, true);
      tree->selectionModel()->clear();
    }
    ShowPageTitle();
    ShowPageText();
  }
}

void TOutlineEditor::Impl::BeginReset() {
  // The records the name editor and the text box showed are gone, and
  // nothing they hold belongs to the new ones.
  tree->CloseNameEditor();
  binding->Detach();
  stale = true;
}

void TOutlineEditor::Impl::Applied(const TEdit& edit) {
  if (own > 0 || binding->Reporting()) return;
  switch (edit.Kind) {
    case TEditKind::ekSetExpanded:
    case TEditKind::ekSetSelection:
      break;  // the tree shows these itself; the box is not reloaded for them
    case TEditKind::ekRename:
      // The tree shows the name itself (an edit in place ends here too).
      if (edit.Group == doc.CurrentGroup && edit.Item == doc.CurrentItem) ShowPageTitle();
      break;
    default:
      stale = true;
  }
}

void TOutlineEditor::Impl::Settled() {
  if (!stale || own > 0) return;
  const TPosition position{doc.CurrentGroup, doc.CurrentItem};
  if (!position.IsNone() && !HasNode(doc.Groups, position)) {
    // A position without its record (a document not yet filled, a damaged
    // file): showing it is RefreshView's to fail with, not this catching up.
    stale = false;
    binding->Detach();
    return;
  }
  SyncView();
}

TOutlineEditor::TOutlineEditor(TDocumentEditor& editing, TPrompts& prompts, QWidget* dialogParent,
                               QObject* parent)
    : QObject(parent),
      impl_(std::make_unique<Impl>(*this, editing, nullptr, prompts, dialogParent)) {}

TOutlineEditor::TOutlineEditor(TAppDocument& document, TPrompts& prompts, QWidget* dialogParent,
                               QObject* parent)
    : QObject(parent) {
  auto editing = std::make_unique<TDocumentEditor>(document);
  TDocumentEditor& layer = *editing;
  impl_ = std::make_unique<Impl>(*this, layer, std::move(editing), prompts, dialogParent);
}

TOutlineEditor::~TOutlineEditor() = default;

QTreeView* TOutlineEditor::PageTree() const { return impl_->tree; }
QWidget* TOutlineEditor::Panel1() const { return impl_->panel1; }
QLabel* TOutlineEditor::PageTitle() const { return impl_->title; }
QPlainTextEdit* TOutlineEditor::PageText() const { return impl_->text; }
QAbstractItemModel* TOutlineEditor::PageTreeModel() const { return impl_->model; }
TDocumentEditor& TOutlineEditor::Editing() const { return impl_->editing; }

QModelIndex TOutlineEditor::NodeAt(std::int32_t group, std::int32_t item) const {
  return impl_->model->NodeAt(group, item);
}

QWidget* TOutlineEditor::NameEditor() const { return impl_->tree->NameEditor(); }

QFont TOutlineEditor::PageTextFont() const { return impl_->text->font(); }
void TOutlineEditor::SetPageTextFont(const QFont& font) { impl_->text->setFont(font); }
QColor TOutlineEditor::PageTextColor() const { return impl_->text->TextColor(); }
void TOutlineEditor::SetPageTextColor(const QColor& color) { impl_->text->SetTextColor(color); }

void TOutlineEditor::RefreshView() {
  Impl& d = *impl_;
  d.tree->CloseNameEditor();
  d.binding->Detach();
  d.model->Reset();
  d.SyncView();
}

void TOutlineEditor::CommitText() { impl_->binding->Commit(); }

void TOutlineEditor::TreeAddGroup() {
  Impl& d = *impl_;
  TOwnScope own(d.own);
  d.Prepare();
  auto group = std::make_unique<TFLDGroup>();
  group->Name = NewGroupName();
  d.editing.AddGroup(std::move(group));
  const QModelIndex node = d.model->NodeAt(d.doc.Groups.Count() - 1, -1);
  d.SelectNode(node);
  d.tree->StartEditing(node);
  d.ShowPageTitle();
  d.ShowPageText();
}

void TOutlineEditor::TreeAddItem() {
  Impl& d = *impl_;
  if (d.doc.CurrentGroup == -1) return;
  TOwnScope own(d.own);
  d.Prepare();
  const std::int32_t g = d.doc.CurrentGroup;
  auto page = std::make_unique<TFLDItem>();
  page->Name = NewPageName();
  d.editing.AddPage(g, std::move(page));
  const QModelIndex node = d.model->NodeAt(g, d.doc.Groups.Get(g).Items.Count() - 1);
  d.SelectNode(node);
  d.tree->StartEditing(node);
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
  TOwnScope own(d.own);
  d.Prepare();
  TAppDocument& doc = d.doc;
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
  if (d.doc.CurrentGroup != -1 && d.doc.CurrentItem == -1) {
    TOwnScope own(d.own);
    d.editing.ChangeTag(d.doc.CurrentGroup);
  }
  d.tree->viewport()->update();
}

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

bool TOutlineEditor::PageTreeDragOver(const QPoint& point) {
  Impl& d = *impl_;
  const QModelIndex under = d.tree->indexAt(point);
  const TPosition target = TPageTreeModel::PositionOf(under);
  const bool accepted = DropAccepted(d.Selected(), target);
  if (target.IsGroup()) {
    const TFLDGroup& group = d.doc.Groups.Get(target.Group);
    if (!group.Expanded) {
      {
        TOwnScope own(d.own);
        d.editing.SetExpanded(target.Group, true);
      }
      if (group.Items.Count() > 0) d.tree->expand(under);
    }
  }
  return accepted;
}

void TOutlineEditor::PageTreeDragDrop(const QPoint& point) {
  Impl& d = *impl_;
  const TPosition dragged = d.Selected();
  const TPosition target = TPageTreeModel::PositionOf(d.tree->indexAt(point));
  if (!DropAccepted(dragged, target)) return;
  TOwnScope own(d.own);
  d.Prepare();
  d.editing.Drop(dragged, target);
  d.SelectNode(d.model->NodeAt(d.doc.CurrentGroup, d.doc.CurrentItem));
}

void TOutlineEditor::EditUndo() {
  Impl& d = *impl_;
  if (QLineEdit* editor = d.ActiveNameEditor()) {
    editor->undo();
    return;
  }
  d.binding->Commit();
  bool undone = false;
  {
    TOwnScope own(d.own);
    undone = d.editing.Undo();
  }
  if (undone) d.SyncView();
}

void TOutlineEditor::EditRedo() {
  Impl& d = *impl_;
  if (QLineEdit* editor = d.ActiveNameEditor()) {
    editor->redo();
    return;
  }
  d.binding->Commit();
  bool redone = false;
  {
    TOwnScope own(d.own);
    redone = d.editing.Redo();
  }
  if (redone) d.SyncView();
}

void TOutlineEditor::EditCut() {
  impl_->EditTarget([](QLineEdit& name) { name.cut(); },
                    [](TPageTextEdit& box) {
                      TSingleEdit single(box);
                      box.cut();
                    });
}

void TOutlineEditor::EditCopy() {
  impl_->EditTarget([](QLineEdit& name) { name.copy(); }, [](TPageTextEdit& box) { box.copy(); });
}

void TOutlineEditor::EditPaste() {
  impl_->EditTarget([](QLineEdit& name) { name.paste(); },
                    [](TPageTextEdit& box) {
                      TSingleEdit single(box);
                      box.paste();
                    });
}

void TOutlineEditor::EditDelete() {
  impl_->EditTarget(
      [](QLineEdit& name) {
        if (name.hasSelectedText()) name.del();
      },
      [](TPageTextEdit& box) {
        TSingleEdit single(box);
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
  if (choice) FontDlgApply(*choice);
}

void TOutlineEditor::FontDlgApply(const TFontChoice& choice) {
  impl_->text->setFont(choice.Font);
  impl_->text->SetTextColor(choice.Color);
}

}  // namespace folion
