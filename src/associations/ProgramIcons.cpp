#include "ProgramIcons.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <array>

#include "Pictures.h"

namespace folion {

namespace {

// The position here is the icon index, so the order must match TProgramIconIndex. ProgramIconName
// takes the theme name from the file name, so renaming a file renames its icon.
constexpr std::array kProgramIconFiles = {
    ":/folion/icons/folion.svg",
    ":/folion/icons/application-x-folion-document.svg",
};

constexpr int kSmallIconSize = 16;

// A drawing made for one pixel size, "<name>-<size>.svg" beside the icon,
// puts its edges on that size's pixel grid; scaled down from the large
// drawing the small sizes blur.
QString DrawingFor(const QString& fileName, const QSize& size) {
  // The lookup uses one number for both sides, so it only suits square requests. For 16 x 16,
  // ":/folion/icons/folion.svg" leads to ":/folion/icons/folion-16.svg" if that exists.
  if (size.width() != size.height()) return fileName;
  const QFileInfo info(fileName);
  const QString sized = info.path() + QLatin1Char('/') + info.completeBaseName() +
                        QLatin1Char('-') + QString::number(size.width()) + QStringLiteral(".svg");
  return QFileInfo::exists(sized) ? sized : fileName;
}

QImage RenderSvg(const QString& fileName, const QSize& size) {
  return RenderPicture(DrawingFor(fileName, size), size);
}

// Renders the picture afresh for every size asked for, so that no size is a
// scaled copy of another.
class TSvgIconEngine final : public QIconEngine {
 public:
  explicit TSvgIconEngine(QString fileName) : fileName_(std::move(fileName)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // With a ratio of 2, a 16 x 16 rectangle is rendered as 32 x 32 pixels and then tagged with
    // the ratio, so it keeps its logical size and full sharpness.
    QPixmap image = pixmap(rect.size() * ratio, mode, state);
    image.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, image);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
    QImage image = RenderSvg(fileName_, size);
    if (mode == QIcon::Disabled && !image.isNull()) {
      // Grey, half transparent.
      for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb relies on RenderPicture giving 32 bits per pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const int grey = qGray(line[x]);
          // Colour and alpha are halved together, as premultiplied pixels need: an opaque grey of
          // 200 becomes 100 with alpha 127.
          line[x] = qRgba(grey / 2, grey / 2, grey / 2, qAlpha(line[x]) / 2);
        }
      }
    }
    return QPixmap::fromImage(image);
  }

  QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    const int side = qMin(size.width(), size.height());
    return QSize(side, side);
  }

  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    QList<QSize> sizes;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) sizes.append(QSize(side, side));
    return sizes;
  }

  // The caller owns the new engine; the file name is all the state it needs.
  QIconEngine* clone() const override { return new TSvgIconEngine(fileName_); }
  QString key() const override { return QStringLiteral("folion-svg"); }

 private:
  QString fileName_;
};

// Every small image is 16 x 16: a picture that is not square keeps its
// proportions and is centred on a clear square.
QImage Small(QImage image) {
  const QSize square(kSmallIconSize, kSmallIconSize);
  if (image.isNull() || image.size() == square) return image;
  QImage scaled = image.scaled(square, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (scaled.size() == square) return scaled;
  QImage canvas(square, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawImage((kSmallIconSize - scaled.width()) / 2, (kSmallIconSize - scaled.height()) / 2,
                    scaled);
  return canvas;
}

}  // namespace

int ProgramIconCount() { return static_cast<int>(kProgramIconFiles.size()); }

QString ProgramIconName(int index) {
  if (index < 0 || index >= ProgramIconCount()) return QString();
  return QFileInfo(QString::fromLatin1(kProgramIconFiles[static_cast<std::size_t>(index)]))
      .completeBaseName();
}

QIcon ProgramIcon(int index) {
  if (index < 0 || index >= ProgramIconCount()) return QIcon();
  // QIcon takes ownership of the engine.
  return QIcon(
      new TSvgIconEngine(QString::fromLatin1(kProgramIconFiles[static_cast<std::size_t>(index)])));
}

QImage ProgramIconImage(int index, int size) {
  if (index < 0 || index >= ProgramIconCount()) return QImage();
  return RenderSvg(QString::fromLatin1(kProgramIconFiles[static_cast<std::size_t>(index)]),
                   QSize(size, size));
}

QImage ProgramSmallIcon(int index) { return ProgramIconImage(index, kSmallIconSize); }

QImage ExtractSmallIcon(const QString& fileName, int index) {
  if (index < 0 || fileName.isEmpty()) return QImage();
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) {
    return index == 0 ? RenderSvg(fileName, QSize(kSmallIconSize, kSmallIconSize)) : QImage();
  }
  QImageReader reader(fileName);
  if (!reader.canRead()) return QImage();
  const int count = reader.imageCount();
  // A format that cannot count its images may report 0, so index 0 is still tried.
  if (index >= qMax(count, 1)) return QImage();
  // Index 0 is read without a jump, since a reader for a single-image format may refuse one.
  if (index > 0 && !reader.jumpToImage(index)) return QImage();
  return Small(reader.read());
}

}  // namespace folion
