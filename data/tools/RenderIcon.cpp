// Renders an SVG icon to PNG files of the given sizes and to one .ico file
// holding the same sizes (PNG-compressed images).
//   folion_render_icon <svg> <out-prefix> <ico-or-"-"> <size>...
// writes <out-prefix><size>.png for every size.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

namespace {

void Put16(QByteArray& data, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  data.append(bytes, 2);
}

void Put32(QByteArray& data, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  data.append(bytes, 4);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    std::fprintf(stderr, "usage: %s svg out-prefix ico size...\n", argv[0]);
    return 2;
  }
  QSvgRenderer renderer(args[1]);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
    return 1;
  }
  QList<QByteArray> pngs;
  QList<int> sizes;
  for (qsizetype i = 4; i < args.size(); ++i) {
    const int size = args[i].toInt();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // A drawing made for this size ("<name>-<size>.svg" beside the icon)
      // has its edges on the pixel grid; the large one would blur.
      const QFileInfo info(args[1]);
      const QString sized = info.path() + QLatin1Char('/') + info.completeBaseName() +
                            QLatin1Char('-') + QString::number(size) + QStringLiteral(".svg");
      QSvgRenderer sizedRenderer;
      const bool own = QFileInfo::exists(sized) && sizedRenderer.load(sized);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      (own ? sizedRenderer : renderer).render(&painter, QRectF(0, 0, size, size));
    }
    const QString file = args[2] + QString::number(size) + QStringLiteral(".png");
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    pngs.append(png);
    sizes.append(size);
  }
  if (args[3] == QLatin1String("-")) return 0;

  QByteArray ico;
  Put16(ico, 0);
  Put16(ico, 1);
  Put16(ico, static_cast<quint16>(pngs.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(pngs.size());
  for (qsizetype i = 0; i < pngs.size(); ++i) {
    // 0 stands for 256.
    ico.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
    ico.append(static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]));
    ico.append('\0');
    ico.append('\0');
    Put16(ico, 1);
    Put16(ico, 32);
    Put32(ico, static_cast<quint32>(pngs[i].size()));
    Put32(ico, offset);
    offset += static_cast<quint32>(pngs[i].size());
  }
  for (const QByteArray& png : pngs) ico.append(png);
  QFile out(args[3]);
  if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args[3]));
    return 1;
  }
  return 0;
}
