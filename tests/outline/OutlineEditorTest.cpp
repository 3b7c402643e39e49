#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "CodePage1250.h"
#include "OutlineTestSupport.h"
#include "TreeImages.h"

namespace folion::test {
namespace {

using TreeView = TEditorFixture;

TEST_F(TreeView, NewDocumentShowsItsOnePageSelected) {
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1]");
  EXPECT_EQ(editor->PageTitle()->text(), QString::fromUtf8("Strana 1"));
  EXPECT_TRUE(editor->PageText()->isEnabled());
  EXPECT_FALSE(document.Modified);
  // The page's group was collapsed; revealing the page expanded it.
  EXPECT_TRUE(editor->PageTree()->isExpanded(editor->NodeAt(0, -1)));
  EXPECT_TRUE(document.Groups.Get(0).Expanded);
}

TEST_F(TreeView, ClickingANodeMovesThePosition) {
  FillDocument(document, {{"A", {"a1", "a2"}, true}, {"B", {"b1"}, true}}, 0, 0);
  editor->RefreshView();
  ClickNode(1, 0);
  EXPECT_EQ(document.CurrentGroup, 1);
  EXPECT_EQ(document.CurrentItem, 0);
  EXPECT_TRUE(MirrorsDocument());
  ClickNode(0, -1);
  EXPECT_EQ(document.CurrentGroup, 0);
  EXPECT_EQ(document.CurrentItem, -1);
  EXPECT_TRUE(MirrorsDocument());
  EXPECT_FALSE(document.Modified);
}

TEST_F(TreeView, AddGroupStartsEditingAndTypedNameIsStored) {
  FillDocument(document, {});
  editor->RefreshView();
  ASSERT_TRUE(MirrorsDocument());
  editor->TreeAddGroup();
  EXPECT_EQ(Outline(document), "Nová skupina[]");
  EXPECT_EQ(document.CurrentGroup, 0);
  EXPECT_EQ(document.CurrentItem, -1);
  EXPECT_TRUE(document.Modified);
  EXPECT_TRUE(MirrorsDocument());
  auto* name = qobject_cast<QLineEdit*>(editor->NameEditor());
  ASSERT_NE(name, nullptr);
  name->selectAll();
  QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString::fromUtf8("Č"), Qt::NoModifier);
  QTest::keyClick(name, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits on the next turn of the loop
  EXPECT_EQ(Outline(document), "Č[]");
  EXPECT_EQ(editor->PageTitle()->text(), QString::fromUtf8("Č"));
}

}  // namespace
}  // namespace folion::test
