#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <optional>
#include <string>

#include "OutlineTestSupport.h"
#include "TreeImages.h"

namespace folion::test {
namespace {

class TreeLook : public TEditorFixture {
 protected:
  QTreeView* Tree() const { return editor->PageTree(); }

  // The viewport as drawn, at scale 1.
  QImage Drawn() const {
    Tree()->viewport()->repaint();
    return Tree()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  }
};

// Whether picture appears in image inside row, its opaque pixels unchanged.
bool ShowsPicture(const QImage& image, const QRect& row, const QImage& picture) {
  for (int y = row.top(); y + picture.height() <= row.bottom() + 1; ++y)
    for (int x = row.left(); x + picture.width() <= row.right() + 1; ++x) {
      bool same = true;
      for (int py = 0; same && py < picture.height(); ++py)
        for (int px = 0; same && px < picture.width(); ++px) {
          const QRgb p = picture.pixel(px, py);
          if (qAlpha(p) == 255 && image.pixel(x + px, y + py) != p) same = false;
        }
      if (same) return true;
    }
  return false;
}

TEST_F(TreeLook, ASelectedNodeIsDrawnWithItsOwnPictureUntinted) {
  FillDocument(document, {{"Skupina", {"Strana"}, true, 2}, {"Druhá", {}}}, 0, -1);
  editor->RefreshView();
  struct TCase {
    const char* Name;
    std::int32_t Group, Item;
    int Image;
  };
  const TCase cases[] = {{"an expanded group", 0, -1, GroupImageIndex(2, true)},
                         {"a page", 0, 0, kPageImage},
                         {"a closed group", 1, -1, GroupImageIndex(0, false)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClickNode(c.Group, c.Item);
    const QModelIndex node = editor->NodeAt(c.Group, c.Item);
    ASSERT_TRUE(Tree()->selectionModel()->isSelected(node));
    const QImage picture = TreeImage(c.Image)
                               .pixmap(QSize(16, 16), 1.0)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(ShowsPicture(Drawn(), Tree()->visualRect(node), picture));
  }
}

// The picture stays the unselected one whoever has the focus; the style's
// focus frame, which may be tinted, does not cover it.
TEST_F(TreeLook, TheSelectedPictureIsTheSameWhateverHasTheFocus) {
  FillDocument(document, {{"Skupina", {"Strana", "Druhá"}, true, 0}}, 0, 0);
  editor->RefreshView();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // As after Tab: styles draw their focus frame only then.
  window->setAttribute(Qt::WA_KeyboardFocusChange);
  const QImage page = TreeImage(kPageImage)
                          .pixmap(QSize(16, 16), 1.0)
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32);
  struct TCase {
    const char* Name;
    bool TreeFocused;
  };
  for (const TCase& c :
       {TCase{"the tree has the focus", true}, TCase{"the text box has it", false}}) {
    SCOPED_TRACE(c.Name);
    ClickNode(0, 0);
    if (c.TreeFocused) {
      Tree()->setFocus(Qt::TabFocusReason);
    } else {
      editor->PageText()->setFocus(Qt::TabFocusReason);
    }
    QApplication::processEvents();
    ASSERT_EQ(Tree()->hasFocus(), c.TreeFocused);
    const QImage drawn = Drawn();
    const QModelIndex selected = editor->NodeAt(0, 0);
    ASSERT_TRUE(Tree()->selectionModel()->isSelected(selected));
    ASSERT_EQ(Tree()->currentIndex(), selected);
    EXPECT_TRUE(ShowsPicture(drawn, Tree()->visualRect(selected), page));
    // The unselected page beside it, for comparison.
    EXPECT_TRUE(ShowsPicture(drawn, Tree()->visualRect(editor->NodeAt(0, 1)), page));
  }
}

// The viewport drawn at a scale, in device pixels.
QImage DrawnAt(QTreeView& tree, int scale) {
  QImage image(tree.viewport()->size() * scale, QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  image.fill(tree.palette().color(QPalette::Base));
  tree.viewport()->render(&image);
  return image;
}

TEST_F(TreeLook, BranchesShowDottedLinesOnThePixelGridAtEveryScale) {
  FillDocument(document, {{"Skupina", {"A", "B"}, true}, {"Druhá", {"C"}}}, 0, 0);
  editor->RefreshView();
  QTreeView& tree = *Tree();
  const QColor line = tree.palette().color(QPalette::Dark);
  const QColor base = tree.palette().color(QPalette::Base);
  const int indent = tree.indentation();
  // The last page of a group that has a group after it: the group's line
  // runs on past it, its own line comes from above to its middle and turns
  // right.
  const QRect row = tree.visualRect(editor->NodeAt(0, 1));
  const int groupLine = indent / 2;
  const int ownLine = indent + indent / 2;
  const int middle = row.top() + row.height() / 2;
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const QImage image = DrawnAt(tree, scale);
    // The colour of one logical pixel, if all its device pixels have it.
    const auto logical = [&](int x, int y) -> std::optional<QRgb> {
      const QRgb first = image.pixel(x * scale, y * scale);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (image.pixel(x * scale + dx, y * scale + dy) != first) return std::nullopt;
      return first;
    };
    // Nothing in the lines' columns is a blend: every logical pixel is whole
    // and is either a dot or the background.
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = 0; x < 2 * indent; ++x) {
        const std::optional<QRgb> pixel = logical(x, y);
        ASSERT_TRUE(pixel.has_value()) << x << "," << y;
        ASSERT_TRUE(*pixel == line.rgb() || *pixel == base.rgb()) << x << "," << y;
      }
    const auto dots = [&](int x, int top, int bottom) {
      int count = 0;
      for (int y = top; y <= bottom; ++y) count += logical(x, y) == line.rgb() ? 1 : 0;
      return count;
    };
    const int height = row.height();
    EXPECT_NEAR(dots(groupLine, row.top(), row.bottom()), height / 2, 1);
    EXPECT_NEAR(dots(ownLine, row.top(), middle), (middle - row.top() + 1) / 2, 1);
    EXPECT_EQ(dots(ownLine, middle + 1, row.bottom()), 0);
    // Dotted, not solid.
    EXPECT_NE(logical(groupLine, middle), logical(groupLine, middle + 1));
    int across = 0;
    for (int x = ownLine; x < 2 * indent; ++x) across += logical(x, middle) == line.rgb() ? 1 : 0;
    EXPECT_NEAR(across, (2 * indent - ownLine) / 2, 1);
  }
}

TEST_F(TreeLook, AGroupWithPagesHasAnExpandButtonThatShowsItsState) {
  FillDocument(document, {{"Otevřená", {"A"}, true}, {"Zavřená", {"B"}}, {"Prázdná", {}}}, 0, 0);
  editor->RefreshView();
  QTreeView& tree = *Tree();
  const QColor text = tree.palette().color(QPalette::Text);
  const QImage image = DrawnAt(tree, 1);
  const int x = tree.indentation() / 2;
  const auto middle = [&](std::int32_t group) {
    const QRect row = tree.visualRect(editor->NodeAt(group, -1));
    return row.top() + row.height() / 2;
  };
  // A minus in an open group's button, a plus in a closed one's, no button
  // on a group without pages.
  EXPECT_EQ(image.pixel(x - 2, middle(0)), text.rgb());
  EXPECT_NE(image.pixel(x, middle(0) - 2), text.rgb());
  EXPECT_EQ(image.pixel(x - 2, middle(1)), text.rgb());
  EXPECT_EQ(image.pixel(x, middle(1) - 2), text.rgb());
  EXPECT_NE(image.pixel(x - 2, middle(2)), text.rgb());
  // The button still opens and closes the group.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, middle(1)));
  EXPECT_TRUE(tree.isExpanded(editor->NodeAt(1, -1)));
}

TEST_F(TreeLook, ANameCutShortShowsWholeAsTheToolTip) {
  const std::string longName =
      "Velmi dlouhý název stránky, který se do úzkého stromu nikdy nevejde celý, ani náhodou";
  FillDocument(document, {{"Skupina", {"Krátká", longName}, true}}, 0, 0);
  editor->RefreshView();
  QTreeView& tree = *Tree();
  struct TCase {
    const char* Name;
    std::int32_t Item;
    QString ToolTip;  // empty: none
  };
  // Qt hides a tool-tip with a delay, so the one without comes first.
  const TCase cases[] = {{"shown whole", 0, QString()},
                         {"cut short", 1, QString::fromStdString(longName)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QPoint at = tree.visualRect(editor->NodeAt(0, c.Item)).center();
    QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &help);
    if (c.ToolTip.isEmpty()) {
      EXPECT_FALSE(QToolTip::isVisible());
    } else {
      EXPECT_TRUE(QToolTip::isVisible());
      EXPECT_EQ(QToolTip::text(), c.ToolTip);
    }
  }
  QToolTip::hideText();
}

TEST_F(TreeLook, AtTheStartTheCurrentPageShowsWithItsGroup) {
  // A tree filled before its window is laid out, as at the program's start.
  std::vector<TGroupRow> groups;
  for (int i = 0; i < 60; ++i) groups.push_back({"Skupina " + std::to_string(i), {"Strana"}});
  for (const std::int32_t current : {30, 59}) {
    SCOPED_TRACE(current);
    TAppDocument startDocument;
    FillDocument(startDocument, groups, current, 0);
    QWidget host;
    TOutlineEditor startEditor(startDocument, prompts, &host);
    auto* layout = new QHBoxLayout(&host);
    layout->addWidget(startEditor.PageTree());
    layout->addWidget(startEditor.Panel1(), 1);
    startEditor.RefreshView();
    host.resize(640, 480);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTreeView& tree = *startEditor.PageTree();
    const QRect area = tree.viewport()->rect();
    EXPECT_TRUE(area.contains(tree.visualRect(startEditor.NodeAt(current, 0))));
    EXPECT_TRUE(area.contains(tree.visualRect(startEditor.NodeAt(current, -1))))
        << tree.visualRect(startEditor.NodeAt(current, -1)).top();
  }
}

TEST_F(TreeLook, TheTreeHasACzechNameForTheScreenReader) {
  EXPECT_EQ(Tree()->accessibleName(), QStringLiteral("Stránky"));
  EXPECT_FALSE(Tree()->accessibleDescription().isEmpty());
}

}  // namespace
}  // namespace folion::test
