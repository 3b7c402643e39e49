/*
 * Checks the program's built-in icons and the extraction of 16-pixel icons from files, looking at
 * pixels because the pictures have no other observable result. Ico builds a small icon file in
 * memory, so the expected colour at each index is known beforehand. Other tests read icon files
 * made by the build through FOLION_DATA_BUILD_DIR, so those must exist before the tests run.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include "Pictures.h"
#include "ProgramIcons.h"

namespace folion {
namespace {

// The conversion gives every input the same alpha layout. A null image has no rows, so it counts
// as having no opaque pixel.
bool HasOpaquePixel(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      if (qAlpha(argb.pixel(x, y)) == 255) return true;
    }
  }
  return false;
}

TEST(ProgramIcons, ApplicationFirstDocumentSecond) {
  ASSERT_EQ(ProgramIconCount(), 2);
  for (int size : {16, 22, 32, 48, 256}) {
    SCOPED_TRACE(size);
    const QImage app = ProgramIcon(piApplication).pixmap(QSize(size, size)).toImage();
    const QImage doc = ProgramIcon(piDocument).pixmap(QSize(size, size)).toImage();
    EXPECT_EQ(app.size(), QSize(size, size));
    EXPECT_EQ(doc.size(), QSize(size, size));
    EXPECT_TRUE(HasOpaquePixel(app));
    EXPECT_TRUE(HasOpaquePixel(doc));
    // Images in different formats do not compare as equal, so both sides are brought to ARGB32
    // first; otherwise this check could pass for two identical pictures.
    EXPECT_NE(app.convertToFormat(QImage::Format_ARGB32),
              doc.convertToFormat(QImage::Format_ARGB32));
    // The image function and the icon must agree pixel for pixel at each size.
    EXPECT_EQ(ProgramIconImage(piDocument, size).convertToFormat(QImage::Format_ARGB32),
              doc.convertToFormat(QImage::Format_ARGB32));
  }
  // With two icons the valid indices are 0 and 1; one past either end gives a null icon.
  EXPECT_TRUE(ProgramIcon(2).isNull());
  EXPECT_TRUE(ProgramIcon(-1).isNull());
  EXPECT_TRUE(ProgramSmallIcon(2).isNull());
}

// An .ico of three images of one colour each, 32-bit BMP data.
QByteArray Ico(const QList<QPair<int, QRgb>>& images) {
  // The directory and the picture data grow side by side and are joined at the end, because each
  // directory entry stores the offset of data that lies behind all the entries.
  QByteArray header, data;
  auto put16 = [](QByteArray& a, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    a.append(b, 2);
  };
  auto put32 = [](QByteArray& a, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    a.append(b, 4);
  };
  put16(header, 0);
  put16(header, 1);
  put16(header, static_cast<quint16>(images.size()));
  // The first picture starts after the 6-byte header and one 16-byte entry per image: for three
  // images at 6 + 48 = 54.
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (const auto& [size, colour] : images) {
    QByteArray bmp;
    // The mask has one bit per pixel, with rows padded to 32 bits: 4 bytes for a width of 16 or
    // 32, 8 bytes for 48.
    const int maskRow = ((size + 31) / 32) * 4;
    put32(bmp, 40);
    put32(bmp, static_cast<quint32>(size));
    // The height in an icon's bitmap header counts the colour rows and the mask rows together,
    // hence twice the size.
    put32(bmp, static_cast<quint32>(size * 2));
    put16(bmp, 1);
    put16(bmp, 32);
    put32(bmp, 0);
    put32(bmp, static_cast<quint32>(size * size * 4 + maskRow * size));
    // These four zero fields complete the 40 bytes announced at the start of the bitmap header.
    for (int i = 0; i < 4; ++i) put32(bmp, 0);
    // Pixels are stored as blue, green, red, alpha. Bitmap rows run from the bottom up, which does
    // not matter here since each image has one colour.
    for (int i = 0; i < size * size; ++i) {
      bmp.append(static_cast<char>(qBlue(colour)));
      bmp.append(static_cast<char>(qGreen(colour)));
      bmp.append(static_cast<char>(qRed(colour)));
      bmp.append(static_cast<char>(0xFF));
    }
    // A zero mask bit leaves the pixel visible.
    bmp.append(QByteArray(maskRow * size, '\0'));
    // Width and height take one byte each, so sizes must stay below 256 here.
    header.append(static_cast<char>(size));
    header.append(static_cast<char>(size));
    header.append('\0');
    header.append('\0');
    put16(header, 1);
    put16(header, 32);
    put32(header, static_cast<quint32>(bmp.size()));
    put32(header, offset);
    // A 16-pixel image takes 40 + 1024 + 64 = 1128 bytes, so the second one starts at 54 + 1128 =
    // 1182.
    offset += static_cast<quint32>(bmp.size());
    data.append(bmp);
  }
  return header + data;
}

TEST(ExtractSmallIcon, TheImageAtTheIndexAtSixteenPixels) {
  QTemporaryDir dir;
  const QString ico = dir.filePath("three.ico");
  {
    // The inner block ends the QFile's life, which flushes and closes the file before
    // ExtractSmallIcon reads it.
    QFile file(ico);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Ico({{16, qRgb(255, 0, 0)}, {32, qRgb(0, 255, 0)}, {48, qRgb(0, 0, 255)}}));
  }
  const QString png = dir.filePath("one.png");
  // 24 pixels is not the target size, so this case also goes through scaling.
  QImage green(24, 24, QImage::Format_ARGB32);
  green.fill(qRgb(0, 200, 0));
  ASSERT_TRUE(green.save(png));
  // Wider than high: centred on a clear square.
  const QString wide = dir.filePath("wide.png");
  QImage red(32, 16, QImage::Format_ARGB32);
  red.fill(qRgb(200, 0, 0));
  ASSERT_TRUE(red.save(wide));
  const QString svg = dir.filePath("one.svg");
  {
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
        "<rect width='8' height='8' fill='#0000ff'/></svg>");
  }
  const QString program = QCoreApplication::applicationFilePath();
  struct Case {
    const char* name;
    QString file;
    int index;
    // No value means that a null image is expected.
    std::optional<QRgb> centre;
  } cases[] = {
      {"ico, first", ico, 0, qRgb(255, 0, 0)},
      {"ico, second", ico, 1, qRgb(0, 255, 0)},
      {"ico, third", ico, 2, qRgb(0, 0, 255)},
      {"ico, beyond", ico, 3, std::nullopt},
      {"negative index", ico, -1, std::nullopt},
      {"png", png, 0, qRgb(0, 200, 0)},
      {"png holds one", png, 1, std::nullopt},
      {"wide png", wide, 0, qRgb(200, 0, 0)},
      {"svg", svg, 0, qRgb(0, 0, 255)},
      {"svg holds one", svg, 1, std::nullopt},
      {"missing file", dir.filePath("none.ico"), 0, std::nullopt},
      {"a program file", program, 0, std::nullopt},
      {"no file", QString(), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file == svg && !CanDrawAnySvg()) continue;  // a build without an SVG renderer
    const QImage image = ExtractSmallIcon(c.file, c.index);
    if (!c.centre) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_EQ(image.size(), QSize(16, 16));
    // The middle lies away from the edges, where scaling could blend a solid colour with clear
    // pixels. qRgb gives full alpha, so the comparison demands an opaque pixel too.
    EXPECT_EQ(image.pixel(8, 8), *c.centre);
    // 32 by 16 shrinks to 16 by 8 and is centred on rows 4 to 11, which leaves rows 0 and 15
    // clear.
    if (c.file == wide) {
      EXPECT_EQ(qAlpha(image.pixel(8, 0)), 0);
      EXPECT_EQ(qAlpha(image.pixel(8, 15)), 0);
    }
  }
}

TEST(ExtractSmallIcon, ReadsTheBuildsIcoFiles) {
  // The Windows resources are built from these; each holds every size.
  for (const char* name : {"folion", "application-x-folion-document"}) {
    SCOPED_TRACE(name);
    const QString ico = QStringLiteral(FOLION_DATA_BUILD_DIR "/icons/%1.ico").arg(name);
    const QImage first = ExtractSmallIcon(ico, 0);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(HasOpaquePixel(first));
    // Index 7 must exist and index 8 must not, which pins each file at eight images; a change in
    // the set of sizes has to change both numbers.
    EXPECT_FALSE(ExtractSmallIcon(ico, 7).isNull());
    EXPECT_TRUE(ExtractSmallIcon(ico, 8).isNull());
  }
}

// Pixels that are neither clear nor solid: what blurs a small icon.
int BlendedPixels(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  int blended = 0;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const int alpha = qAlpha(argb.pixel(x, y));
      if (alpha != 0 && alpha != 255) ++blended;
    }
  return blended;
}

TEST(ProgramIcons, TheSixteenPixelDocumentIconIsDrawnOnThePixelGrid) {
  struct TCase {
    const char* Name;
    QImage Image;
  };
  // The same 16-pixel picture is fetched by four routes, so one that falls back to scaling a
  // larger drawing shows up under its own name.
  const TCase cases[] = {
      {"the program's image", ProgramIconImage(piDocument, 16)},
      {"the program's icon", ProgramIcon(piDocument).pixmap(16, 16).toImage()},
      {"the installed PNG",
       QImage(QStringLiteral(FOLION_DATA_BUILD_DIR "/icons/application-x-folion-document-16.png"))},
      {"the Windows resource",
       ExtractSmallIcon(
           QStringLiteral(FOLION_DATA_BUILD_DIR "/icons/application-x-folion-document.ico"), 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A file that fails to load gives a null image with no blended pixels, which would meet the
    // limit below; the size check stops that.
    ASSERT_EQ(c.Image.size(), QSize(16, 16));
    // Only the folded corner's diagonal may be smoothed.
    EXPECT_LE(BlendedPixels(c.Image), 8);
    // A fully clear image would have no blended pixels either.
    EXPECT_TRUE(HasOpaquePixel(c.Image));
  }
}

}  // namespace
}  // namespace folion
