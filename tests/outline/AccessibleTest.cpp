#include <gtest/gtest.h>

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTreeView>

#include "OutlineTestSupport.h"

namespace folion::test {
namespace {

using Accessible = TEditorFixture;

// The text attributes a screen reader reads at the caret: "name:value;".
QString TextAttributes(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  if (face == nullptr || face->textInterface() == nullptr) return {};
  int start = 0;
  int end = 0;
  return face->textInterface()->attributes(0, &start, &end);
}

TEST_F(Accessible, TheTextBoxHasACzechNameAndReportsItsRealFontSize) {
  QPlainTextEdit* box = editor->PageText();
  EXPECT_EQ(box->accessibleName(), QStringLiteral("Text stránky"));
  EXPECT_FALSE(box->accessibleDescription().isEmpty());
  // The layout gives the font in pixels, 13 at 96 dpi; a screen reader is
  // told the points that makes, never -1.
  struct TCase {
    const char* Name;
    QFont Font;
  };
  QFont pixels = box->font();
  pixels.setPixelSize(13);
  QFont points = box->font();
  points.setPointSize(14);
  const TCase cases[] = {{"pixels", pixels}, {"points", points}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    box->setFont(c.Font);
    box->clear();
    box->setFocus();
    Type(QStringLiteral("Příliš žluťoučký kůň"));
    const QString attributes = TextAttributes(box);
    EXPECT_FALSE(attributes.contains(QStringLiteral("font-size:-1"))) << attributes.toStdString();
    const double expected = c.Font.pointSizeF() > 0
                                ? c.Font.pointSizeF()
                                : c.Font.pixelSize() * 72.0 / box->logicalDpiY();
    EXPECT_TRUE(attributes.contains(QStringLiteral("font-size:%1pt").arg(qRound(expected))))
        << attributes.toStdString();
    // What the box shows is still the font it was given.
    EXPECT_EQ(box->font(), c.Font);
    EXPECT_EQ(QFontInfo(box->document()->defaultFont()).pixelSize(), QFontInfo(c.Font).pixelSize());
  }
}

}  // namespace
}  // namespace folion::test
