#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "Pictures.h"

namespace folion {

namespace {

struct TDrawn {
  int Side;
  QString File;
};

// The PNGs drawn from one SVG file, smallest first; looked up once a file.
const std::vector<TDrawn>& DrawnSizes(const QString& svgFile) {
  static QHash<QString, std::vector<TDrawn>> cache;
  const auto found = cache.constFind(svgFile);
  if (found != cache.constEnd()) return *found;
  std::vector<TDrawn> sizes;
  const QFileInfo info(svgFile);
  if (info.suffix().compare(u"svg", Qt::CaseInsensitive) == 0) {
    const QString stem = info.completeBaseName();
    const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(stem) +
                                  QStringLiteral("-([0-9]+)\\.png$"));
    const QDir dir = info.dir();
    for (const QString& entry : dir.entryList({stem + QStringLiteral("-*.png")}, QDir::Files)) {
      const QRegularExpressionMatch m = name.match(entry);
      if (m.hasMatch()) sizes.push_back({m.captured(1).toInt(), dir.filePath(entry)});
    }
    std::sort(sizes.begin(), sizes.end(),
              [](const TDrawn& a, const TDrawn& b) { return a.Side < b.Side; });
  }
  return *cache.insert(svgFile, std::move(sizes));
}

}  // namespace

QImage RenderPicture(const QString& svgFile, const QSize& size) {
  const std::vector<TDrawn>& sizes = DrawnSizes(svgFile);
  if (sizes.empty() || size.isEmpty()) return QImage();
  // The smallest drawing that is not smaller than asked for, scaled down if
  // it is larger; a size above all of them scales the largest up.
  const int side = std::max(size.width(), size.height());
  auto pick =
      std::find_if(sizes.begin(), sizes.end(), [side](const TDrawn& d) { return d.Side >= side; });
  if (pick == sizes.end()) --pick;
  QImage image(pick->File);
  if (image.isNull()) return image;
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.size() != size)
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

void AddPicture(QIcon& icon, const QString& svgFile, QIcon::Mode mode, QIcon::State state) {
  for (const TDrawn& drawn : DrawnSizes(svgFile))
    icon.addFile(drawn.File, QSize(drawn.Side, drawn.Side), mode, state);
}

bool CanDrawAnySvg() { return false; }

}  // namespace folion
