#include "OutlineEditor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "AppDocument.h"
#include "CodePage1250.h"
#include "CommandBoundary.h"
#include "DocumentEditor.h"
#include "ExportWriter.h"
#include "OutlineEditorImpl.h"
#include "OutlineRules.h"
#include "PageTextBinding.h"
#include "PageTextEdit.h"
#include "PageTreeModel.h"
#include "PageTreeView.h"
#include "Prompts.h"
#include "TextCodec.h"

namespace folion {

namespace {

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

class TStringSink final : public TExportSink {
 public:
  void Write(std::string_view bytes) override { Text += bytes; }
  std::string Text;
};

// The selected group (with its pages) or page as the plain-text export
// writes it: what a drag carries to another program.
QString RecordPlainText(const TAppDocument& document) {
  const std::int32_t group = document.CurrentGroup;
  if (group < 0 || group >= document.Groups.Count()) return {};
  const std::int32_t page = document.CurrentItem;
  if (page >= document.Groups.Get(group).Items.Count()) return {};
  TStringSink sink;
  WriteTextExport(TExportFormat::Text, document.Groups, {}, {group, page < 0 ? -1 : page}, sink);
  return QString::fromStdString(sink.Text);
}

// The design's strip height; a font that needs more makes it taller.
constexpr int kTitleStripHeight = 29;
constexpr int kTitleTop = 2;
// Capitals whose accents rise highest, so the strip keeps one height
// whatever the title.
constexpr char16_t kTallCapitals[] = u"ÚŘŠČŽÝÁÍÉ";

// Sizes the label and its strip from the font's real metrics: the label as
// tall as the highest accent and the lowest descender it may draw (the
// font's ascent does not always cover them), the strip around it.
void FitTitleStrip(QFrame& strip, QLabel& title) {
  const QFontMetrics metrics(title.font());
  const QRect ink = metrics.boundingRect(title.text() + QString::fromUtf16(kTallCapitals));
  const int above = std::max(0, -ink.top() - metrics.ascent());
  const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
  title.setContentsMargins(0, above, 0, below);
  title.adjustSize();
  const int needed = kTitleTop + title.height() + strip.frameWidth();
  strip.setFixedHeight(std::max(kTitleStripHeight, needed + strip.frameWidth()));
}

// Fits the strip again when the label's font or style changes.
class TTitleStripFitter final : public QObject {
 public:
  TTitleStripFitter(QFrame& strip, QLabel& title) : QObject(&title), strip_(strip), title_(title) {
    title.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &title_ ||
        (event->type() != QEvent::FontChange && event->type() != QEvent::StyleChange))
      return false;
    // The label drops its cached size when it handles the change, so it
    // handles it first; the strip is fitted to the new size.
    watched->event(event);
    FitTitleStrip(strip_, title_);
    return true;
  }

 private:
  QFrame& strip_;
  QLabel& title_;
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
  panel2->setFixedHeight(kTitleStripHeight);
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
  title->move(8, kTitleTop);
  FitTitleStrip(*panel2, *title);
  new TTitleStripFitter(*panel2, *title);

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
      ConnectGuarded(text, &TPageTextEdit::KeyReleased, &owner, [this] { binding->CaretMoved(); }));
  connections.push_back(ConnectGuarded(text, &TPageTextEdit::MouseReleased, &owner,
                                       [this] { binding->CaretMoved(); }));
  // Called from the view's event handlers; a drop and a rename reach the
  // document like a command.
  tree->OnDragOver = [this](const QPoint& point) { return owner.PageTreeDragOver(point); };
  tree->OnDrop = [this](const QPoint& point) {
    RunCommand([&] { owner.PageTreeDragDrop(point); });
  };
  tree->OnDoubleClick = [this] { RunCommand([&] { owner.TreeRename(); }); };
  tree->DragText = [this] {
    // What was typed last is part of the record that leaves.
    binding->Commit();
    return RecordPlainText(editing.Document());
  };
}

TOutlineEditor::Impl::~Impl() {
  editing.RemoveObserver(*this);
  for (const auto& connection : connections) QObject::disconnect(connection);
  model->SetGroupOpenTest({});
  if (tree) {
    tree->OnDragOver = nullptr;
    tree->OnDrop = nullptr;
    tree->OnDoubleClick = nullptr;
    tree->DragText = nullptr;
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
    TOwnCall ownCall(own, own + 1);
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
    TOwnCall ownCall(own, own + 1);
    editing.SetExpanded(position.Group, true);
  }
  tree->viewport()->update();
}

void TOutlineEditor::Impl::PageTreeCollapsed(const QModelIndex& node) {
  const TPosition position = TPageTreeModel::PositionOf(node);
  if (!position.IsGroup()) return;
  {
    TOwnCall ownCall(own, own + 1);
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
  FitTitleStrip(*panel2, *title);
}

void TOutlineEditor::Impl::Prepare() {
  TOwnCall ownCall(own, own + 1);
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
    TOwnCall ownCall(own, own + 1);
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
  resetPending = true;
  syncedAfterReset = false;
}

void TOutlineEditor::Impl::Applied(const TEdit& edit) {
  syncedAfterReset = false;
  if (own > 0 || binding->Reporting()) return;
  // An undo moves the position without an edit of its own.
  if (!(edit.Position == binding->Shown())) stale = true;
  switch (edit.Kind) {
    case TEditKind::ekSetExpanded:
    case TEditKind::ekSetSelection:
      break;  // the tree shows these itself; the box is not reloaded for them
    case TEditKind::ekRename:
      // The tree shows the name itself (an edit in place ends here too).
      if (edit.Group == doc.CurrentGroup && edit.Item == doc.CurrentItem) ShowPageTitle();
      break;
    case TEditKind::ekReplaceText:
      // Undo, redo or a replace in the text shown: the box takes just the
      // range, as a keystroke does.
      if (stale || !binding->ShowEdit(edit)) stale = true;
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
    resetPending = false;
    binding->Detach();
    return;
  }
  SyncView();
  syncedAfterReset = resetPending;
  resetPending = false;
}

TOutlineEditor::TOutlineEditor(TDocumentEditor& editing, TPrompts& prompts, QWidget* dialogParent,
                               QObject* parent)
    : QObject(parent),
      impl_(std::make_unique<Impl>(*this, editing, nullptr, prompts, dialogParent)) {
  setObjectName(QStringLiteral("OutlineEditor"));
}

TOutlineEditor::TOutlineEditor(TAppDocument& document, TPrompts& prompts, QWidget* dialogParent,
                               QObject* parent)
    : QObject(parent) {
  auto editing = std::make_unique<TDocumentEditor>(document);
  TDocumentEditor& layer = *editing;
  impl_ = std::make_unique<Impl>(*this, layer, std::move(editing), prompts, dialogParent);
  setObjectName(QStringLiteral("OutlineEditor"));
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
  const TPosition position{d.doc.CurrentGroup, d.doc.CurrentItem};
  if (d.syncedAfterReset && !d.stale && (position.IsNone() || position == d.binding->Shown())) {
    d.syncedAfterReset = false;
    return;
  }
  d.syncedAfterReset = false;
  d.tree->CloseNameEditor();
  d.binding->Detach();
  d.model->Reset();
  d.SyncView();
}

void TOutlineEditor::CommitText() {
  impl_->binding->Commit();
  // What comes next may select anywhere in the text (a find, say).
  impl_->binding->FinishLoading();
}

}  // namespace folion
