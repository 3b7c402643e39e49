#include "PageTreeView.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>
#include <algorithm>

#include "TextCodec.h"

namespace folion {
namespace {

// Marks a drag as one of this tree's own nodes; the data says nothing more,
// the dragged node is always the selected one.
constexpr char kNodeMimeType[] = "application/x-folion-outline-node";

bool IsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A name takes only what the code page holds, by the rules of typed text
// (TextBoundary.h); anything else shows as '?' at once, as it would be
// stored, and the view tells of it. A name is one line: text put in by any means
// (paste, drop) keeps only what comes before its first line break. The name
// the editor opens with is taken whole.
class TStorableValidator final : public QValidator {
 public:
  TStorableValidator(QObject* parent, TPageTreeView* view) : QValidator(parent), view_(view) {}
  State validate(QString& input, int& position) const override {
    if (primed_) CutInsertedAtLineBreak(input, position);
    TTextLoss loss;
    const QString storable = StorableText(input, &loss);
    if (storable != input) {
      position -=
          static_cast<int>(input.left(position).size() - StorableText(input.left(position)).size());
      input = storable;
    }
    // What became '?' stays '?': each lost character is told of once.
    if (!loss.Empty() && view_ != nullptr) emit view_->CharactersLost(loss);
    last_ = input;
    primed_ = true;
    return Acceptable;
  }

 private:
  void CutInsertedAtLineBreak(QString& input, int& position) const {
    const qsizetype shorter = std::min(input.size(), last_.size());
    qsizetype prefix = 0;
    while (prefix < shorter && input[prefix] == last_[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           input[input.size() - 1 - suffix] == last_[last_.size() - 1 - suffix]) {
      ++suffix;
    }
    const qsizetype insertedEnd = input.size() - suffix;
    qsizetype cut = prefix;
    while (cut < insertedEnd && !IsLineBreak(input[cut])) ++cut;
    if (cut == insertedEnd) return;
    const qsizetype dropped = insertedEnd - cut;
    input.remove(cut, dropped);
    if (position >= insertedEnd) {
      position -= static_cast<int>(dropped);
    } else if (position > cut) {
      position = static_cast<int>(cut);
    }
  }

  TPageTreeView* view_;
  mutable QString last_;
  mutable bool primed_ = false;
};

class TNameDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setValidator(
          new TStorableValidator(line, qobject_cast<TPageTreeView*>(QObject::parent())));
    return editor;
  }

  // The node's picture is the same whether it is selected and whether the
  // tree has the focus: the style's focus frame, which some styles fill
  // with a tint, goes round the name only, after the picture is drawn.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const bool focused = (item.state & QStyle::State_HasFocus) != 0;
    item.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (!focused) return;
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(item);
    frame.state |= QStyle::State_HasFocus;
    frame.rect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QPalette::ColorGroup group =
        (item.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor = item.palette.color(
        group, (item.state & QStyle::State_Selected) != 0 ? QPalette::Highlight : QPalette::Base);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, widget);
  }

  // A name cut short with "…" shows whole as the tool-tip; one shown whole
  // has none.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    if (!name.isEmpty() && IsElided(option, index)) {
      QToolTip::showText(event->globalPos(), name, view->viewport(), option.rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

 private:
  bool IsElided(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // The style keeps a margin either side of the text inside that rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return item.fontMetrics.horizontalAdvance(item.text) > text.width() - 2 * margin;
  }
};

// The classic tree's lines: one-pixel dots on every other pixel, counted from
// the top of the content so that the dots of neighbouring rows line up.
void DottedLine(QPainter& painter, QPoint from, QPoint to, int phase, const QColor& colour) {
  if (from.x() == to.x()) {
    for (int y = from.y(); y <= to.y(); ++y)
      if (((y + phase) & 1) == 0) painter.fillRect(QRect(from.x(), y, 1, 1), colour);
  } else {
    for (int x = from.x(); x <= to.x(); ++x)
      if (((x + from.y() + phase) & 1) == 0) painter.fillRect(QRect(x, from.y(), 1, 1), colour);
  }
}

}  // namespace

TPageTreeView::TPageTreeView(QWidget* parent) : QTreeView(parent) {
  setAccessibleName(QStringLiteral("Stránky"));
  setAccessibleDescription(QStringLiteral("Skupiny dokumentu a jejich stránky"));
  setHeaderHidden(true);
  setIndentation(19);
  setIconSize(QSize(16, 16));
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Double clicks never reach the view's own handling (see
  // mouseDoubleClickEvent); the trigger is what StartEditing opens with.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
  setExpandsOnDoubleClick(false);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The focus frame is the delegate's, round the name: a frame round the
  // whole row would be drawn over the node's picture.
  setAllColumnsShowFocus(false);
  setItemDelegate(new TNameDelegate(this));
  // The selection stays as visible as with the focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight,
                   colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);
}

bool TPageTreeView::StartEditing(const QModelIndex& node) {
  // The double-click trigger cancels a pending click edit and opens now.
  return edit(node, QAbstractItemView::DoubleClicked, nullptr);
}

QWidget* TPageTreeView::NameEditor() const {
  if (state() != QAbstractItemView::EditingState) return nullptr;
  return indexWidget(currentIndex());
}

void TPageTreeView::CommitNameEditor() {
  if (QWidget* editor = NameEditor()) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TPageTreeView::CloseNameEditor() {
  if (QWidget* editor = NameEditor()) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QItemSelectionModel::SelectionFlags TPageTreeView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent*) const {
  // One node is always the selected one: no toggling it off with Ctrl.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TPageTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnDoubleClick) {
    OnDoubleClick();
    event->accept();
    return;
  }
  QTreeView::mouseDoubleClickEvent(event);
}

void TPageTreeView::startDrag(Qt::DropActions) {
  const QModelIndex node = currentIndex();
  if (!node.isValid()) return;
  auto* mime = new QMimeData;  // owned by the drag
  mime->setData(QString::fromLatin1(kNodeMimeType), QByteArray());
  if (DragText) mime->setText(DragText());
  auto* drag = new QDrag(this);  // deletes itself when the drag ends
  drag->setMimeData(mime);
  const QIcon icon = qvariant_cast<QIcon>(node.data(Qt::DecorationRole));
  if (!icon.isNull()) drag->setPixmap(icon.pixmap(iconSize(), devicePixelRatioF()));
  // Another program takes a copy of the text; within the tree it is a move.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  SetDropTarget({});
}

void TPageTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kNodeMimeType))) {
    setState(QAbstractItemView::DraggingState);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TPageTreeView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this) {
    event->ignore();
    return;
  }
  const QPoint point = event->position().toPoint();
  const int margin = autoScrollMargin();
  const QRect area = viewport()->rect();
  if (point.y() - area.top() < margin || area.bottom() - point.y() < margin) startAutoScroll();

  const bool accepted = OnDragOver && OnDragOver(point);
  SetDropTarget(accepted ? indexAt(point) : QModelIndex());
  if (accepted) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TPageTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  stopAutoScroll();
  SetDropTarget({});
  setState(QAbstractItemView::NoState);
  event->accept();
}

void TPageTreeView::dropEvent(QDropEvent* event) {
  stopAutoScroll();
  SetDropTarget({});
  setState(QAbstractItemView::NoState);
  if (event->source() != this || !OnDrop) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  OnDrop(event->position().toPoint());
}

void TPageTreeView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if (!dropTarget_.isValid()) return;
  QPainter painter(viewport());
  QStyleOption option;
  option.initFrom(this);
  option.rect = visualRect(dropTarget_);
  style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}

void TPageTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                 const QModelIndex& index) const {
  // Whole logical pixels only: at any scale the dots and the button stay on
  // the device's pixel grid.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  const QColor line = palette().color(QPalette::Dark);
  const int indent = indentation();
  const int mid = rect.top() + rect.height() / 2;
  const int phase = verticalOffset();
  // The column of each level, from the item's own back to the outermost.
  QModelIndex level = index;
  for (int column = rect.width() / indent - 1; column >= 0 && level.isValid(); --column) {
    const int x = rect.left() + column * indent + indent / 2;
    const QModelIndex parent = level.parent();
    const bool hasNext = level.sibling(level.row() + 1, 0).isValid();
    if (level == index) {
      const bool hasAbove = level.row() > 0 || parent.isValid();
      DottedLine(*painter, {x, hasAbove ? rect.top() : mid}, {x, hasNext ? rect.bottom() : mid},
                 phase, line);
      DottedLine(*painter, {x, mid}, {rect.left() + (column + 1) * indent - 1, mid}, phase, line);
      if (model()->hasChildren(index)) DrawExpandButton(*painter, {x, mid}, isExpanded(index));
    } else if (hasNext) {
      DottedLine(*painter, {x, rect.top()}, {x, rect.bottom()}, phase, line);
    }
    level = parent;
  }
  painter->restore();
}

void TPageTreeView::DrawExpandButton(QPainter& painter, QPoint centre, bool expanded) const {
  const QRect box(centre - QPoint(4, 4), QSize(9, 9));
  painter.fillRect(box, palette().color(QPalette::Base));
  const QColor frame = palette().color(QPalette::Dark);
  painter.fillRect(QRect(box.left(), box.top(), 9, 1), frame);
  painter.fillRect(QRect(box.left(), box.bottom(), 9, 1), frame);
  painter.fillRect(QRect(box.left(), box.top(), 1, 9), frame);
  painter.fillRect(QRect(box.right(), box.top(), 1, 9), frame);
  const QColor sign = palette().color(QPalette::Text);
  painter.fillRect(QRect(centre.x() - 2, centre.y(), 5, 1), sign);
  if (!expanded) painter.fillRect(QRect(centre.x(), centre.y() - 2, 1, 5), sign);
}

void TPageTreeView::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  if (event->spontaneous() || revealed_) return;
  revealed_ = true;
  // The current node was scrolled to while the window was still being laid
  // out; now that the tree has its height, its group row is brought into
  // view with it.
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  if (current.parent().isValid()) scrollTo(current.parent(), EnsureVisible);
  scrollTo(current, EnsureVisible);
}

void TPageTreeView::SetDropTarget(const QModelIndex& node) {
  if (QModelIndex(dropTarget_) == node) return;
  dropTarget_ = node;
  viewport()->update();
}

}  // namespace folion
