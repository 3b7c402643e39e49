#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <map>
#include <set>

#include "CodePage1250.h"
#include "DocumentEditor.h"
#include "OutlineRules.h"
#include "OutlineTestSupport.h"
#include "PageTreeModel.h"

namespace folion::test {
namespace {

// Collects what the model tester reports instead of letting it pass unseen.
class TModelTesterLog {
 public:
  // The list is static and outlives a log object, so it is cleared here; otherwise a second log,
  // as in the loop over seeds, would start with the failures of the first.
  TModelTesterLog() {
    Failures().clear();
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~TModelTesterLog() { qInstallMessageHandler(previous_); }
  TModelTesterLog(const TModelTesterLog&) = delete;
  TModelTesterLog& operator=(const TModelTesterLog&) = delete;
  // Handle has to be a plain function for Qt and gets no object, so the list is reached through
  // this static, made on first use.
  static std::vector<std::string>& Failures() {
    static std::vector<std::string> failures;
    return failures;
  }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The tester's own reports, and what Qt's model base says of the
    // model's begin/end calls (persistent indexes it cannot carry over).
    const bool tester = context.category && QByteArray(context.category) == "qt.modeltest";
    const bool base = message.startsWith(QStringLiteral("QAbstractItemModel::"));
    if (type != QtDebugMsg && (tester || base)) Failures().push_back(message.toStdString());
  }
  QtMessageHandler previous_ = nullptr;
};

class OutlineModel : public TEditorFixture {
 protected:
  // Needs an open name editor. The ASSERT ends this helper but not the calling test, which goes on
  // with the failure recorded. Events are processed at the end so that the new name is in the
  // document when the caller looks at it.
  void CommitName(const std::string& name) {
    auto* line = qobject_cast<QLineEdit*>(editor->NameEditor());
    ASSERT_NE(line, nullptr);
    line->setText(QString::fromStdString(name));
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  // Whether a drop was tried: there may be no empty space on screen.
  bool DragTo(TPosition target) {
    QTreeView* tree = editor->PageTree();
    QPoint point;
    // No target means the empty space under the last shown row. That row is the last page of the
    // last group if the group is open, else the group itself. For an open group without pages,
    // rowCount - 1 is -1, which NodeAt takes as the group, so this case needs no branch.
    if (target.IsNone()) {
      tree->scrollToBottom();
      QCoreApplication::processEvents();
      const QModelIndex last = editor->NodeAt(document.Groups.Count() - 1, -1);
      const QModelIndex lastShown =
          tree->isExpanded(last)
              ? editor->NodeAt(last.row(), editor->PageTreeModel()->rowCount(last) - 1)
              : last;
      point = QPoint(10, tree->visualRect(lastShown).bottom() + 4);
      if (point.y() >= tree->viewport()->height()) return false;  // no empty space on screen
    } else {
      const QModelIndex node = editor->NodeAt(target.Group, target.Item);
      // A row inside a closed group has no rectangle on screen, so the group is opened and the
      // node scrolled into view before its centre is taken.
      if (node.parent().isValid()) tree->expand(node.parent());
      tree->scrollTo(node);
      point = tree->visualRect(node).center();
    }
    // The drop is sent if the drag over the same point was accepted. A refused drag still returns
    // true, so a caller that wants to know whether anything changed must also ask DropAccepted.
    if (editor->PageTreeDragOver(point)) editor->PageTreeDragDrop(point);
    return true;
  }

  // What a user does, one step at a time, through the window's controls.
  enum TStep {
    stAddGroup,
    stAddPage,
    stRename,
    stDelete,
    stMoveUp,
    stMoveDown,
    stDrop,
    stSelect,
    stType,
    stPaste,
    stExpand,
    stCollapse,
    stChangeTag,
    stPrevious,
    stNext,
    stUndo,
    stRedo,
  };
  struct TStepDone {
    bool Ran = false;  // false: the step had nothing to act on
    std::string Name;  // the name committed by an add or a rename
    TPosition Target;  // where a drop or a click went
    bool Dropped = false;
  };
  // The one driver of the random runs; random picks targets and texts.
  TStepDone DoStep(TStep step, QRandomGenerator& random) {
    TStepDone done;
    const TPosition position{document.CurrentGroup, document.CurrentItem};
    const bool none = position.IsNone();
    const auto commit = [&] {
      done.Name = "n" + std::to_string(nextName_++);
      CommitName(done.Name);
    };
    switch (step) {
      case stAddGroup:
        editor->TreeAddGroup();
        commit();
        break;
      case stAddPage:
        if (none) return done;
        editor->TreeAddItem();
        commit();
        break;
      case stRename:
        if (none) return done;
        editor->TreeRename();
        commit();
        break;
      case stDelete:
        if (none) return done;
        editor->TreeDelete();
        break;
      case stMoveUp:
      case stMoveDown:
        if (none) return done;
        step == stMoveUp ? editor->TreeMoveUp() : editor->TreeMoveDown();
        break;
      case stDrop: {
        if (none) return done;
        // none past the last node: the empty space below it
        const std::int32_t nodes = NodeCount(document.Groups);
        done.Target = PositionAtAbsolute(document.Groups, random.bounded(nodes + 1));
        done.Dropped = DragTo(done.Target);
        break;
      }
      case stSelect: {
        done.Target =
            PositionAtAbsolute(document.Groups, random.bounded(NodeCount(document.Groups)));
        // A click on the selected node would start a name edit a moment later.
        if (done.Target.IsNone() || done.Target == position) return done;
        ClickNode(done.Target.Group, done.Target.Item);
        break;
      }
      case stType:
        if (none) return done;
        editor->PageText()->moveCursor(random.bounded(2) ? QTextCursor::End : QTextCursor::Start);
        Type(random.bounded(2) ? QString::fromUtf8("ěš") : QStringLiteral("\tx"));
        break;
      case stPaste:
        if (none) return done;
        QApplication::clipboard()->setText(QStringLiteral("line\nnext"));
        editor->EditPaste();
        break;
      case stExpand:
      case stCollapse: {
        if (document.Groups.Count() == 0) return done;
        const QModelIndex group = editor->NodeAt(random.bounded(document.Groups.Count()), -1);
        step == stExpand ? editor->PageTree()->expand(group) : editor->PageTree()->collapse(group);
        break;
      }
      case stChangeTag:
        editor->TreeChangeTag();
        break;
      case stPrevious:
        editor->TreePrevNode();
        break;
      case stNext:
        editor->TreeNextNode();
        break;
      case stUndo:
        editor->EditUndo();
        break;
      case stRedo:
        editor->EditRedo();
        break;
    }
    done.Ran = true;
    return done;
  }
  // A step of those given, picked at random.
  static TStep Pick(const std::vector<TStep>& steps, QRandomGenerator& random) {
    return steps[static_cast<std::size_t>(random.bounded(static_cast<int>(steps.size())))];
  }
  // A group left when the last one went.
  void KeepAGroup() {
    if (document.Groups.Count() > 0) return;
    editor->TreeAddGroup();
    CommitName("n" + std::to_string(nextName_++));
  }
  void SetNextName(int next) { nextName_ = next; }

 private:
  int nextName_ = 0;
};

TEST_F(OutlineModel, EveryCommandKeepsTheModelConsistent) {
  // The log is declared before the tester, so it is destroyed after it and the handler is in place
  // for the tester's whole life. In Warning mode the tester reports through messages, which the
  // log collects.
  TModelTesterLog log;
  QAbstractItemModelTester tester(editor->PageTreeModel(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  FillDocument(document, {{"A", {"a0", "a1", "a2"}, true}, {"B", {"b0"}}, {"C", {}}}, 0, 1);
  editor->RefreshView();
  editor->TreeAddGroup();
  CommitName("D");
  editor->TreeAddItem();
  CommitName("d0");
  editor->TreeAddItem();
  CommitName("d1");
  ClickNode(0, 2);
  editor->TreeMoveUp();
  editor->TreeMoveDown();
  ClickNode(1, -1);
  editor->TreeMoveDown();
  editor->TreeMoveUp();
  editor->TreeChangeTag();
  // The position is group B at (1,-1), so closing A leaves it alone, and the next node is B's page
  // b0, which then becomes "renamed".
  editor->PageTree()->collapse(editor->NodeAt(0, -1));
  editor->TreeNextNode();
  editor->TreeRename();
  CommitName("renamed");
  // The dragged node is the selected one and stays selected after a drop. One page is thus dropped
  // on a page and then on a group; after that a group is dropped on a group and on empty space.
  ClickNode(0, 0);
  DragTo({0, 2});
  DragTo({2, -1});
  ClickNode(0, -1);
  DragTo({3, -1});
  DragTo({});
  ClickNode(1, 0);
  editor->TreeDelete();
  ClickNode(0, -1);
  editor->TreeDelete();
  editor->RefreshView();
  // Deleting from the front until nothing is left, then adding a group, takes the model through
  // its change from filled to empty and back. The click makes sure that a whole group goes in each
  // round, so the loop ends.
  while (document.Groups.Count() > 0) {
    ClickNode(0, -1);
    editor->TreeDelete();
  }
  editor->TreeAddGroup();
  EXPECT_TRUE(MirrorsDocument());
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.Failures().empty()) << log.Failures().front();
}

// A view keeps pages by persistent index (its current node, its selection):
// each must still name the same page when the groups before it shift.
TEST_F(OutlineModel, APageKeptByAViewFollowsItsGroup) {
  const struct {
    const char* name;
    std::function<void(TDocumentEditor&)> act;
    TPosition now;  // where the page b1 is afterwards
  } cases[] = {
      {"a group before it removed",
       [](TDocumentEditor& e) {
         e.Delete({0, -1});
       },
       {0, 1}},
      // Group A deleted before the page is kept (b1 at 0,1), then brought back.
      {"a group added before it (undoing a removal)", [](TDocumentEditor& e) { e.Undo(); }, {1, 1}},
      {"its group moved up",
       [](TDocumentEditor& e) {
         e.MoveUp({1, -1});
       },
       {0, 1}},
      {"the group before it moved down",
       [](TDocumentEditor& e) {
         e.MoveDown({0, -1});
       },
       {0, 1}},
      {"a later group moved",
       [](TDocumentEditor& e) {
         e.MoveUp({2, -1});
       },
       {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TModelTesterLog log;
    TDocumentEditor& editing = editor->Editing();
    editing.Reset([](TAppDocument& d) {
      FillDocument(d, {{"A", {"a0"}}, {"B", {"b0", "b1", "b2"}}, {"C", {"c0", "c1", "c2"}}}, 0, 0);
    });
    editor->RefreshView();
    const bool undoing = std::string(c.name).find("undoing") != std::string::npos;
    if (undoing) editing.Delete({0, -1});
    const QPersistentModelIndex kept(editor->NodeAt(undoing ? 0 : 1, 1));
    c.act(editing);
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(kept.data().toString(), QStringLiteral("b1"));
    EXPECT_EQ(TPageTreeModel::PositionOf(kept), c.now);
    EXPECT_TRUE(log.Failures().empty()) << log.Failures().front();
  }
}

TEST_F(OutlineModel, NodesWhoseRecordsAreGoneAnswerNothing) {
  FillDocument(document, {{"A", {"a0", "a1"}, true}, {"B", {"b0"}}}, 1, 0);
  editor->RefreshView();
  QAbstractItemModel* model = editor->PageTreeModel();
  const QModelIndex page = editor->NodeAt(0, 1);
  const QModelIndex group = editor->NodeAt(1, -1);
  // The tree still has its nodes for B and a1, while the document now holds just A with a0. Nodes
  // of this kind must answer with invalid data, no rows and a refused edit, not read past the end
  // of a list.
  document.Groups.Delete(1);  // refilled behind the tree's back
  document.Groups.Get(0).Items.Delete(1);
  EXPECT_FALSE(page.data().isValid());
  EXPECT_FALSE(group.data(Qt::DecorationRole).isValid());
  EXPECT_EQ(model->rowCount(group), 0);
  EXPECT_FALSE(model->setData(page, QStringLiteral("x")));
  // A forced repaint makes the view ask for the stale nodes at once, as it could at any moment
  // before the refresh.
  editor->PageTree()->viewport()->repaint();
  // The position was (1,0) and group 1 is gone. It has to be back in range before RefreshView,
  // which throws for a position outside the lists.
  document.CurrentGroup = 0;
  editor->RefreshView();
  EXPECT_EQ(model->rowCount(), 1);
  EXPECT_TRUE(MirrorsDocument());
}

// Long random runs of what a user does, each step checked against the tree's
// invariant and the rules for Modified.
TEST_F(OutlineModel, RandomCommandSequencesKeepTreeAndDocumentTogether) {
  const std::vector<TStep> steps = {stAddGroup, stAddPage,   stRename,   stDelete, stMoveUp,
                                    stMoveDown, stDrop,      stSelect,   stType,   stExpand,
                                    stCollapse, stChangeTag, stPrevious, stNext};
  FillDocument(document, {{"n0", {"n1", "n2"}, true}, {"n3", {}}, {"n4", {"n5"}}}, 0, 0);
  editor->RefreshView();
  SetNextName(6);
  QRandomGenerator random(1609);
  std::map<int, int> taken;

  auto names = [&] {
    std::multiset<std::string> all;
    for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
      const TFLDGroup& group = document.Groups.Get(g);
      all.insert(group.Name);
      for (std::int32_t i = 0; i < group.Items.Count(); ++i) all.insert(group.Items.Get(i).Name);
    }
    return all;
  };
  auto nameAt = [&](TPosition p) {
    const TFLDGroup& group = document.Groups.Get(p.Group);
    return p.IsGroup() ? group.Name : group.Items.Get(p.Item).Name;
  };

  for (int step = 0; step < 700; ++step) {
    const TStep kind = Pick(steps, random);
    SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind) + " outline " +
                 Outline(document));
    std::multiset<std::string> expectedNames = names();
    const std::string before = Outline(document);
    const TPosition position{document.CurrentGroup, document.CurrentItem};
    // What the step takes away, known before it runs.
    if (!position.IsNone() && (kind == stRename || kind == stDelete)) {
      expectedNames.erase(expectedNames.find(nameAt(position)));
      if (kind == stDelete && position.IsGroup()) {
        const TFLDItems& items = document.Groups.Get(position.Group).Items;
        for (std::int32_t i = 0; i < items.Count(); ++i)
          expectedNames.erase(expectedNames.find(items.Get(i).Name));
      }
    }
    const std::string movedName = position.IsNone() ? std::string() : std::string(nameAt(position));
    document.Modified = false;

    const TStepDone done = DoStep(kind, random);
    bool modified = false;
    std::string selectedName;  // the name the selected node must have after the step
    if (done.Ran) {
      switch (kind) {
        case stAddGroup:
        case stAddPage:
        case stRename:
          expectedNames.insert(done.Name);
          selectedName = done.Name;
          modified = true;
          break;
        case stDelete:
        case stType:
          modified = true;
          break;
        case stMoveUp:
        case stMoveDown:
          selectedName = movedName;
          modified = Outline(document) != before;
          break;
        case stDrop:
          selectedName = movedName;
          // Every accepted drop counts as a change, also one onto its own place.
          modified = done.Dropped && DropAccepted(position, done.Target);
          break;
        case stSelect:
          selectedName = nameAt(done.Target);
          break;
        default:
          break;
      }
    }
    ++taken[kind];
    ASSERT_TRUE(MirrorsDocument());
    ASSERT_EQ(names(), expectedNames);
    ASSERT_EQ(document.Modified, modified);
    if (!selectedName.empty()) {
      ASSERT_EQ(nameAt({document.CurrentGroup, document.CurrentItem}), selectedName);
    }
    KeepAGroup();
  }
  // Every kind of step ran often enough to matter.
  for (const TStep kind : steps) EXPECT_GT(taken[kind], 20) << kind;
}

// The document as the native file holds it, the groups' expanded flags left
// out: revealing a selected page expands its group, which is no step.
std::string Content(const TAppDocument& document) {
  std::string s = Snapshot(document);
  // Both words have the same length, so the text keeps its size and the search can go on from the
  // same place.
  for (std::size_t at = s.find(" open\n"); at != std::string::npos; at = s.find(" open\n", at))
    s.replace(at, 6, " shut\n");
  return s;
}

// Seeded random runs of every command, drops, typing, pastes, undo and redo
// through the window's controls, the model tester watching throughout (any
// finding of it ends the run; what Qt's model base warns of fails it): the
// tree mirrors the document after every step, undoing everything gives the
// start back and redoing everything the newest state.
TEST_F(OutlineModel, RandomRunsWithUndoAndRedoComeBackExactly) {
  const std::vector<TStep> steps = {stAddGroup,  stAddPage, stRename, stDelete, stMoveUp,
                                    stMoveDown,  stDrop,    stSelect, stType,   stPaste,
                                    stChangeTag, stUndo,    stRedo};
  // Seed 7 removes a group late in its run while the view holds a page
  // below a later group: the page's index must follow its group.
  for (const unsigned seed : {5u, 7u, 1609u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TModelTesterLog log;
    QAbstractItemModelTester tester(editor->PageTreeModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    TDocumentEditor& editing = editor->Editing();
    editing.Reset([](TAppDocument& d) {
      FillDocument(d, {{"n0", {"n1", "n2"}, true}, {"n3", {}}, {"n4", {"n5"}, true}}, 0, 0);
    });
    editor->RefreshView();
    QRandomGenerator random(seed);
    SetNextName(6);
    std::string start = Content(document);
    std::string newest = start;
    std::map<int, int> taken;
    for (int step = 0; step < 600; ++step) {
      const TStep kind = Pick(steps, random);
      SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind) + " outline " +
                   Outline(document));
      const bool command = kind != stSelect && kind != stUndo && kind != stRedo;
      if (command && !editing.CanUndo()) start = Content(document);
      const std::string before = Content(document);
      const std::size_t count = editing.StepCount();
      DoStep(kind, random);
      ++taken[kind];
      ASSERT_TRUE(MirrorsDocument());
      ASSERT_TRUE(log.Failures().empty()) << log.Failures().front();
      if (command && (editing.StepCount() != count || Content(document) != before))
        newest = Content(document);
      if (document.Groups.Count() == 0) {
        if (!editing.CanUndo()) start = Content(document);
        KeepAGroup();
        newest = Content(document);
      }
    }
    for (int i = 0; i < 1000 && editing.CanUndo(); ++i) editor->EditUndo();
    EXPECT_TRUE(MirrorsDocument());
    EXPECT_EQ(Content(document), start);
    EXPECT_FALSE(document.Modified);
    for (int i = 0; i < 1000 && editing.CanRedo(); ++i) editor->EditRedo();
    EXPECT_TRUE(MirrorsDocument());
    EXPECT_EQ(Content(document), newest);
    EXPECT_TRUE(log.Failures().empty()) << log.Failures().front();
    for (const TStep kind : steps) EXPECT_GT(taken[kind], 8) << kind;
  }
}

}  // namespace
}  // namespace folion::test
