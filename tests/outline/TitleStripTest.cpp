// The title strip at the screen scales a user sets: every accent of a
// capital letter drawn, nothing cut off by the strip or the label. Qt takes
// its scale once per process (QT_SCALE_FACTOR), so each scale runs this
// program again with only the drawing test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStyle>
#include <QWidget>
#include <QtMath>
#include <cstdio>

#include "OutlineTestSupport.h"

namespace folion::test {
namespace {

const QString kCapitals = QStringLiteral("ÚŘŠČŽÝÁÍÉ");

// Whether a pixel is the label's light text on the strip's dark ground.
bool IsText(QRgb pixel, QRgb ground) {
  const int ink = qGray(pixel) - qGray(ground);
  return ink > 96 || ink < -96;
}

// The strip as drawn: above each capital's cap height, in its own columns,
// the accent's pixels; the label inside the strip, the text inside the label.
void ExpectAccentsDrawn(QLabel& label) {
  auto* strip = label.parentWidget();
  ASSERT_NE(strip, nullptr);
  const QRect inside = strip->contentsRect();
  const QRect placed = label.geometry();
  EXPECT_TRUE(inside.contains(placed)) << "label " << placed.y() << "+" << placed.height()
                                       << " in strip " << inside.y() << "+" << inside.height();
  const QFontMetricsF metrics(label.font());
  EXPECT_GE(placed.width(), metrics.horizontalAdvance(kCapitals) - 1);

  const QImage image = strip->grab().toImage();
  const qreal scale = image.devicePixelRatio();
  // Said, so that a run under a system scale shows which one it met.
  std::printf("title strip drawn at scale %g\n", scale);
  const QRgb ground = image.pixel(image.width() - 2, image.height() / 2);
  // The text's box inside the label (the label draws it vertically centred).
  const QRectF text = QStyle::alignedRect(
      label.layoutDirection(), label.alignment(),
      QSize(qCeil(metrics.horizontalAdvance(kCapitals)), qCeil(metrics.height())),
      label.contentsRect());
  const qreal baseline = placed.y() + text.y() + metrics.ascent();
  const qreal capTop = baseline - metrics.capHeight();
  ASSERT_GT(capTop, 0.0) << "the cap height is at the strip's top edge";
  qreal left = placed.x() + text.x();
  for (const QChar capital : kCapitals) {
    const qreal advance = metrics.horizontalAdvance(capital);
    // Rows strictly above the cap height, a device pixel of margin for
    // antialiasing; columns of this letter alone.
    const int bottom = qFloor(capTop * scale) - 2;
    int accent = 0;
    for (int y = 0; y <= bottom; ++y)
      for (int x = qCeil(left * scale); x < qFloor((left + advance) * scale); ++x)
        accent += IsText(image.pixel(x, y), ground) ? 1 : 0;
    EXPECT_GT(accent, 0) << "no accent above " << QString(capital).toStdString() << " at scale "
                         << scale;
    left += advance;
  }
}

using TitleStripAtScale = TEditorFixture;

TEST_F(TitleStripAtScale, DrawsTheAccentsOfEveryCapital) {
  FillDocument(document, {{kCapitals.toStdString(), {}}});
  editor->RefreshView();
  QLabel& label = *editor->PageTitle();
  ASSERT_EQ(label.text(), kCapitals);
  {
    SCOPED_TRACE("the design's font");
    ExpectAccentsDrawn(label);
  }
  {
    // Where the system puts a face of larger metrics in the design's place.
    SCOPED_TRACE("a taller face");
    QFont taller = label.font();
    taller.setPixelSize(30);
    label.setFont(taller);
    ExpectAccentsDrawn(label);
  }
}

// Each scale in a process of its own, as a user's screen would be.
TEST(TitleStrip, KeepsTheAccentsAtEveryScale) {
  const QString program = QCoreApplication::applicationFilePath();
  for (const char* scale : {"1", "1.25", "1.5", "2"}) {
    SCOPED_TRACE(scale);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Wine under load now and then fails to start a process at all; that is
    // no run of the strip, so the start is tried again.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
      run.start(program, {QStringLiteral("--gtest_filter=TitleStripAtScale.*")});
      started = run.waitForStarted(30000);
    }
    ASSERT_TRUE(started) << run.errorString().toStdString();
    if (!run.waitForFinished(120000)) {
      run.kill();
      run.waitForFinished(10000);
      FAIL() << "the run at scale " << scale << " did not end";
    }
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // A filter that matched nothing would pass as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  }
}

}  // namespace
}  // namespace folion::test
