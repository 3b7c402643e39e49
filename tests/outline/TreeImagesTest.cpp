/*
 * Checks the 16 × 16 tree pictures, folders in six colours and a page, by reading pixels from the
 * rendered icons. TreeImage takes an index, which for a folder comes from GroupImageIndex with a
 * colour tag and an open flag. The tests compare colours at two scales, hold the icon's modes and
 * states against its normal picture, tell closed folders from open ones and expect a null icon
 * where there is no picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "TreeImages.h"

namespace folion {
namespace {

// At scale 2 the point (8, 10) is read at device pixel (17, 21). At scale 1 the added half is 0
// and the point is used as it is.
QRgb PixelAt(const QImage& image, QPoint point, int scale) {
  // The middle of the device pixels that make up one logical pixel.
  return image.pixel(point.x() * scale + scale / 2, point.y() * scale + scale / 2);
}

TEST(TreeImages, EachPictureHasItsFillAndOutlineAtEveryScale) {
  struct TColours {
    QRgb Fill, Outline;
  };
  const TColours folders[] = {
      {qRgb(255, 255, 148), qRgb(148, 148, 0)},  // yellow
      {qRgb(255, 148, 148), qRgb(148, 0, 0)},    // red
      {qRgb(148, 255, 148), qRgb(0, 148, 0)},    // green
      {qRgb(148, 148, 255), qRgb(0, 0, 148)},    // blue
      {qRgb(255, 148, 255), qRgb(148, 0, 148)},  // magenta
      {qRgb(148, 255, 255), qRgb(0, 148, 148)},  // cyan
  };
  struct TProbe {
    int Index;
    QRgb Fill, Outline;
    QPoint Inside, OnOutline;
  };
  std::vector<TProbe> probes;
  // The tag doubles as the row in folders, so the colours there must stay in tag order.
  for (int tag = 0; tag < 6; ++tag) {
    const TColours& c = folders[tag];
    probes.push_back({GroupImageIndex(static_cast<std::uint8_t>(tag), false), c.Fill, c.Outline,
                      QPoint(8, 10), QPoint(8, 14)});
    // The open folder has a different shape, so it is probed at points of its own.
    probes.push_back({GroupImageIndex(static_cast<std::uint8_t>(tag), true), c.Fill, c.Outline,
                      QPoint(9, 11), QPoint(7, 14)});
  }
  probes.push_back({kPageImage, qRgb(255, 255, 255), qRgb(0, 0, 0), QPoint(4, 3), QPoint(2, 8)});

  for (const int scale : {1, 2}) {
    for (const TProbe& probe : probes) {
      SCOPED_TRACE("image " + std::to_string(probe.Index) + " at scale " + std::to_string(scale));
      const QIcon icon = TreeImage(probe.Index);
      ASSERT_FALSE(icon.isNull());
      const QPixmap pixmap = icon.pixmap(QSize(16, 16), scale);
      // Drawn for the device pixels, not scaled up from 16 × 16.
      ASSERT_EQ(pixmap.size(), QSize(16 * scale, 16 * scale));
      const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
      // A qRgb value has alpha 255, so equality also requires the pixel to be fully opaque.
      EXPECT_EQ(PixelAt(image, probe.Inside, scale), probe.Fill);
      EXPECT_EQ(PixelAt(image, probe.OnOutline, scale), probe.Outline);
      EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the corner is transparent
    }
  }
}

TEST(TreeImages, ASelectedNodeShowsTheSamePicture) {
  // The view asks for the selected mode, and for the "on" state while a group
  // is expanded; neither may be a picture the style tints.
  for (int i = 0; i < kTreeImageCount; ++i) {
    const QIcon icon = TreeImage(i);
    for (const qreal scale : {1.0, 2.0}) {
      // The state defaults to Off, so this is the picture of an unselected, collapsed node. The
      // combinations below must match it exactly, at the same scale.
      const QImage normal = icon.pixmap(QSize(16, 16), scale, QIcon::Normal).toImage();
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active})
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
          SCOPED_TRACE("image " + std::to_string(i) + ", scale " + std::to_string(scale) +
                       ", mode " + std::to_string(mode) + ", state " + std::to_string(state));
          EXPECT_EQ(icon.pixmap(QSize(16, 16), scale, mode, state).toImage(), normal);
        }
    }
  }
}

TEST(TreeImages, ClosedAndOpenFoldersDiffer) {
  for (std::uint8_t tag = 0; tag < 6; ++tag) {
    SCOPED_TRACE(int{tag});
    const QImage closed = TreeImage(GroupImageIndex(tag, false)).pixmap(16, 16).toImage();
    const QImage open = TreeImage(GroupImageIndex(tag, true)).pixmap(16, 16).toImage();
    EXPECT_NE(closed, open);
  }
}

TEST(TreeImages, IndicesOutsideTheListHaveNoPicture) {
  EXPECT_TRUE(TreeImage(-1).isNull());
  // Indices start at 0, so the count itself is the first one past the end.
  EXPECT_TRUE(TreeImage(kTreeImageCount).isNull());
  EXPECT_TRUE(TreeImage(GroupImageIndex(7, false)).isNull());
}

}  // namespace
}  // namespace folion
