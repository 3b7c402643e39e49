#include "ToolbarIcons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <utility>

#include "Pictures.h"

namespace folion {

namespace {

// Draws the picture at the size it is shown at, when it is first shown: a
// start draws each command's picture once (16 pixels), not at every size a
// toolbar or a screen's scale could ask for.
class TPictureIconEngine final : public QIconEngine {
 public:
  TPictureIconEngine(QString file, const QPixmap& drawn16) : file_(std::move(file)) {
    drawn_.insert(Key(16, QIcon::Normal), drawn16);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    if (side <= 0) return {};
    const auto found = drawn_.constFind(Key(side, mode));
    if (found != drawn_.constEnd()) return *found;
    QPixmap drawn;
    if (mode == QIcon::Normal) {
      drawn = QPixmap::fromImage(RenderPicture(file_, QSize(side, side)));
    } else {
      // Disabled, active and selected looks come from the style, as they do
      // for an icon made of pixmaps.
      QStyleOption option;
      option.palette = QGuiApplication::palette();
      drawn = QApplication::style()->generatedIconPixmap(
          mode, pixmap(QSize(side, side), QIcon::Normal, QIcon::Off), &option);
    }
    drawn_.insert(Key(side, mode), drawn);
    return drawn;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap drawn = pixmap(rect.size() * scale, mode, state);
    drawn.setDevicePixelRatio(scale);
    painter->drawPixmap(rect, drawn);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }

  QIconEngine* clone() const override { return new TPictureIconEngine(*this); }
  QString key() const override { return QStringLiteral("FolionPicture"); }
  bool isNull() override { return false; }

 private:
  static qint64 Key(int side, QIcon::Mode mode) { return qint64{side} * 8 + mode; }

  QString file_;
  QHash<qint64, QPixmap> drawn_;
};

}  // namespace

QIcon ToolbarIcon(const QString& name) {
  const QString file = QStringLiteral(":/toolbar/%1.svg").arg(name);
  // The size the toolbar and the menus show, drawn now: a picture that cannot
  // be drawn leaves the command without one.
  const QImage image = RenderPicture(file, QSize(16, 16));
  if (image.isNull()) return QIcon();
  return QIcon(new TPictureIconEngine(file, QPixmap::fromImage(image)));
}

}  // namespace folion
