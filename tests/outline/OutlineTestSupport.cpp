#include "OutlineTestSupport.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "CodePage1250.h"
#include "TextCodec.h"

namespace folion::test {

void TEditorFixture::SetUp() {
  window = std::make_unique<QWidget>();
  editor = std::make_unique<TOutlineEditor>(document, prompts, window.get());
  auto* layout = new QHBoxLayout(window.get());
  layout->addWidget(editor->PageTree());
  layout->addWidget(editor->Panel1(), 1);
  window->resize(640, 480);
  window->show();
  // The document is renewed after the editor was built on it, so the view has to be refreshed
  // before a test looks at the controls.
  document.New();
  editor->RefreshView();
}

void TEditorFixture::TearDown() {
  // The layout made the window the parent of the tree and the panel. Destroying the window first
  // would delete those controls while the editor still exists.
  editor.reset();
  window.reset();
}

void TEditorFixture::ClickNode(std::int32_t group, std::int32_t item) {
  QTreeView* tree = editor->PageTree();
  const QModelIndex node = editor->NodeAt(group, item);
  // A failed assertion leaves this helper only; the calling test goes on with the old selection.
  ASSERT_TRUE(node.isValid());
  // A node in a collapsed group or outside the viewport has no usable rectangle, so it is brought
  // into view before the click position is computed.
  if (node.parent().isValid()) tree->expand(node.parent());
  tree->scrollTo(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    tree->visualRect(node).center());
}

void TEditorFixture::Type(const QString& text) {
  QPlainTextEdit* box = editor->PageText();
  for (qsizetype i = 0; i < text.size();) {
    // One key per character, a surrogate pair included. keyClicks cannot
    // carry non-ASCII text; a key event with the text can.
    const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString key = text.mid(i, width);
    QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, key, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, key, Qt::NoModifier);
    i += width;
  }
  // The keys arrived at once, as a burst does; the pass of the event loop
  // they came in ends.
  QCoreApplication::processEvents();
}

void TEditorFixture::TypeKey(int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(editor->PageText(), static_cast<Qt::Key>(key), modifiers);
  QCoreApplication::processEvents();
}

QString TEditorFixture::BoxText() const {
  // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones. Only
  // paragraph separators become line feeds, so a U+2028 left in the box still shows up as a
  // difference.
  return editor->PageText()->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

std::string& TEditorFixture::RecordText() {
  // There must be a current group. An item of -1 means that the position is the group itself.
  TFLDGroup& group = document.Groups.Get(document.CurrentGroup);
  return document.CurrentItem == -1 ? group.Text : group.Items.Get(document.CurrentItem).Text;
}

::testing::AssertionResult TEditorFixture::MirrorsDocument() const {
  const QAbstractItemModel* model = editor->PageTreeModel();
  // Counts are compared before captions, so that the loops below can index both sides with the
  // same numbers.
  if (model->rowCount() != document.Groups.Count()) {
    return ::testing::AssertionFailure()
           << "tree has " << model->rowCount() << " groups, document " << document.Groups.Count();
  }
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    const QModelIndex groupNode = model->index(g, 0);
    if (groupNode.data().toString() != BytesToQString(group.Name)) {
      return ::testing::AssertionFailure() << "group " << g << " caption differs";
    }
    if (model->rowCount(groupNode) != group.Items.Count()) {
      return ::testing::AssertionFailure() << "group " << g << " page count differs";
    }
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const QModelIndex pageNode = model->index(i, 0, groupNode);
      if (pageNode.data().toString() != BytesToQString(group.Items.Get(i).Name)) {
        return ::testing::AssertionFailure() << "page " << g << "," << i << " caption differs";
      }
      if (model->rowCount(pageNode) != 0) {
        return ::testing::AssertionFailure() << "page " << g << "," << i << " has children";
      }
    }
  }
  const QTreeView* tree = editor->PageTree();
  const QModelIndex expected = editor->NodeAt(document.CurrentGroup, document.CurrentItem);
  if (document.CurrentGroup != -1 && !expected.isValid()) {
    return ::testing::AssertionFailure() << "position (" << document.CurrentGroup << ","
                                         << document.CurrentItem << ") has no node";
  }
  // Without a position, the expected index has to equal the tree's current one too, so a leftover
  // selection is reported.
  if (tree->currentIndex() != expected) {
    return ::testing::AssertionFailure()
           << "selected node is not the node of the position (" << document.CurrentGroup << ","
           << document.CurrentItem << ")";
  }
  if (expected.isValid() && !tree->selectionModel()->isSelected(expected)) {
    return ::testing::AssertionFailure() << "node of the position is current but not selected";
  }
  // Expansion is kept twice, in the tree and in the group's Expanded flag; a selected page needs
  // both.
  if (expected.isValid() && expected.parent().isValid() &&
      (!tree->isExpanded(expected.parent()) ||
       !document.Groups.Get(document.CurrentGroup).Expanded)) {
    return ::testing::AssertionFailure() << "selected page is hidden in a collapsed group";
  }
  // These stay empty when there is no position, which then requires an empty title and an empty
  // box.
  QString title;
  std::string text;
  if (document.CurrentGroup != -1) {
    const TFLDGroup& group = document.Groups.Get(document.CurrentGroup);
    const bool page = document.CurrentItem != -1;
    title = BytesToQString(page ? group.Items.Get(document.CurrentItem).Name : group.Name);
    text = page ? group.Items.Get(document.CurrentItem).Text : group.Text;
  }
  if (editor->PageTitle()->text() != title) {
    return ::testing::AssertionFailure()
           << "title shows " << editor->PageTitle()->text().toStdString();
  }
  const QPlainTextEdit* box = editor->PageText();
  if (BoxText() != RecordToBoxText(text)) {
    return ::testing::AssertionFailure() << "text box and record differ";
  }
  if (box->isEnabled() != (document.CurrentGroup != -1)) {
    return ::testing::AssertionFailure() << "text box enabled state is wrong";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace folion::test

#include <QIcon>

#include "TreeImages.h"

namespace folion::test {

int ImageOf(const QModelIndex& node) {
  const QIcon icon = qvariant_cast<QIcon>(node.data(Qt::DecorationRole));
  if (icon.isNull()) return -1;
  // QIcon has no equality operator, but copies of one icon share its cache key. An icon that
  // matches none of the images gives -1 as well.
  for (int i = 0; i < kTreeImageCount; ++i) {
    if (TreeImage(i).cacheKey() == icon.cacheKey()) return i;
  }
  return -1;
}

}  // namespace folion::test
