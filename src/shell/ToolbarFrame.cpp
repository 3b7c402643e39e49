#include "ToolbarFrame.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace folion {

TToolbarFrame::TToolbarFrame(QToolBar& bar)
    : QWidget(&bar, Qt::Tool | Qt::FramelessWindowHint), bar_(bar), close_(new QToolButton(this)) {
  setObjectName(QStringLiteral("FloatingCaption"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  bar_.setAttribute(Qt::WA_ShowWithoutActivating);
  QFont font = this->font();
  font.setBold(true);
  setFont(font);
  close_->setObjectName(QStringLiteral("CloseButton"));
  close_->setAutoRaise(true);
  close_->setFocusPolicy(Qt::NoFocus);
  // What a screen reader names: the caption window by the toolbar's title,
  // the button by what it does.
  close_->setAccessibleName(QStringLiteral("Zavřít"));
  close_->setAccessibleDescription(QStringLiteral("Skryje panel nástrojů"));
  close_->setToolTip(QStringLiteral("Zavřít"));
  const auto name = [this] {
    setWindowTitle(bar_.windowTitle());
    setAccessibleName(bar_.windowTitle());
  };
  name();
  setAccessibleDescription(QStringLiteral("Záhlaví plovoucího panelu nástrojů"));
  connect(close_, &QToolButton::clicked, this, [this] {
    bar_.hide();
    emit Closed();
  });
  connect(&bar_, &QToolBar::topLevelChanged, this, &TToolbarFrame::Update);
  connect(&bar_, &QToolBar::windowTitleChanged, this, [this, name] {
    name();
    update();
  });
  bar_.installEventFilter(this);
}

TToolbarFrame::~TToolbarFrame() = default;

int TToolbarFrame::CaptionHeight() const { return std::max(QFontMetrics(font()).height() + 4, 16); }

void TToolbarFrame::Update() {
  const bool floating = bar_.isFloating() && !bar_.isHidden();
  if (!floating) {
    dragging_ = false;
    hide();
    return;
  }
  // A floating toolbar never takes the keyboard focus from the main window,
  // neither when it appears nor when its buttons are clicked. Qt sets the
  // toolbar's window flags itself when it floats, so the hint goes to the
  // window it made.
  if (QWindow* window = bar_.windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
  const QRect bar = bar_.frameGeometry();
  const int height = CaptionHeight();
  setGeometry(bar.left(), bar.top() - height, bar.width(), height);
  if (isHidden()) show();
  raise();
}

bool TToolbarFrame::eventFilter(QObject* watched, QEvent* event) {
  // While the toolbar is being destroyed it is no QToolBar any more, and its
  // last events are not for the caption.
  if (watched == &bar_ && qobject_cast<QToolBar*>(watched) != nullptr) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Update();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TToolbarFrame::resizeEvent(QResizeEvent*) {
  const int side = height() - 2;
  close_->setGeometry(width() - side - 1, 1, side, side);
  // A cross in the caption's text colour: the style's own title-bar icon is
  // drawn for another background.
  const int extent = side - 6;
  const qreal ratio = devicePixelRatioF();
  QPixmap cross(QSize(extent, extent) * ratio);
  cross.setDevicePixelRatio(ratio);
  cross.fill(Qt::transparent);
  QPainter painter(&cross);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1.6));
  painter.drawLine(QPointF(1.5, 1.5), QPointF(extent - 1.5, extent - 1.5));
  painter.drawLine(QPointF(extent - 1.5, 1.5), QPointF(1.5, extent - 1.5));
  painter.end();
  close_->setIcon(QIcon(cross));
  close_->setIconSize(QSize(extent, extent));
}

void TToolbarFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Highlight));
  painter.setPen(palette().color(QPalette::HighlightedText));
  const QRect text = rect().adjusted(4, 0, -(close_->width() + 4), 0);
  painter.drawText(
      text, Qt::AlignVCenter | Qt::AlignLeft,
      QFontMetrics(font()).elidedText(bar_.windowTitle(), Qt::ElideRight, text.width()));
}

void TToolbarFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !bar_.isWindow()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - bar_.pos();
}

void TToolbarFrame::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) bar_.move(event->globalPosition().toPoint() - dragOffset_);
}

void TToolbarFrame::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

}  // namespace folion
