#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "DocumentEditor.h"
#include "EditingTestSupport.h"

namespace folion::test {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<TFLDGroup> NewGroup(const std::string& name) {
  auto group = std::make_unique<TFLDGroup>();
  group->Name = name;
  return group;
}

std::unique_ptr<TFLDItem> NewPage(const std::string& name) {
  auto page = std::make_unique<TFLDItem>();
  page->Name = name;
  return page;
}

// A: a0 a1 | B: b0 | C (no pages); texts, carets and colours to carry along.
void FillThree(TAppDocument& document, std::int32_t group = 0, std::int32_t item = -1) {
  // Item -1 stands for the group itself, so the default position is group A and none of its pages.
  FillDocument(document, {{"A", {"a0", "a1"}, true, 1}, {"B", {"b0"}, false, 2}, {"C", {}}}, group,
               item);
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    TFLDGroup& record = document.Groups.Get(g);
    record.Text = "text " + record.Name;
    record.SelStart = g;
    for (std::int32_t i = 0; i < record.Items.Count(); ++i) {
      // Page a1, for example, gets the text "page text a1", its caret at 3 and a selection of
      // length 1. Later tests count on these texts when they replace bytes at fixed offsets.
      record.Items.Get(i).Text = "page text " + record.Items.Get(i).Name;
      record.Items.Get(i).SelStart = 3;
      record.Items.Get(i).SelLength = i;
    }
  }
}

// A clock the test moves by hand.
struct TManualClock {
  std::chrono::steady_clock::time_point Now{std::chrono::hours(1)};
  // The function returned captures this, so the clock must stay in place and outlive the editor
  // that uses it.
  TDocumentEditor::TClock Clock() {
    return [this] { return Now; };
  }
};

class DocumentEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    FillThree(document);
    editor.SetClock(clock.Clock());
  }
  TPosition Position() const { return {document.CurrentGroup, document.CurrentItem}; }
  std::string& TextAt(TPosition p) {
    TFLDGroup& group = document.Groups.Get(p.Group);
    return p.Item == -1 ? group.Text : group.Items.Get(p.Item).Text;
  }
  void Type(TPosition at, std::int32_t offset, const std::string& text) {
    editor.ReplaceText({at, offset, 0, text, TTextInput::tiTyping});
  }

  // The order matters: editor is built on document and holds a function that points at clock, so
  // both are declared before it and destroyed after it.
  TAppDocument document;
  TManualClock clock;
  TDocumentEditor editor{document};
};

TEST_F(DocumentEditor, EveryCommandIsUndoneAndRedoneExactly) {
  const struct {
    const char* Name;
    TPosition Start;
    std::function<void(TDocumentEditor&)> Command;
    const char* Outline;
    TPosition After;
    bool Modifies;
  } cases[] = {
      {"add group",
       {1, 0},
       [](TDocumentEditor& e) { e.AddGroup(NewGroup("D")); },
       "A[a0,a1] B[b0] C[] D[]",
       {3, -1},
       true},
      {"add page",
       {0, 0},
       [](TDocumentEditor& e) { e.AddPage(0, NewPage("a2")); },
       "A[a0,a1,a2] B[b0] C[]",
       {0, 2},
       true},
      {"rename",
       {1, 0},
       [](TDocumentEditor& e) {
         e.Rename({1, 0}, "x");
       },
       "A[a0,a1] B[x] C[]",
       {1, 0},
       true},
      {"delete a group with pages",
       {0, -1},
       [](TDocumentEditor& e) {
         e.Delete({0, -1});
       },
       "B[b0] C[]",
       {0, -1},
       true},
      {"delete the last group",
       {2, -1},
       [](TDocumentEditor& e) {
         e.Delete({2, -1});
       },
       "A[a0,a1] B[b0]",
       {1, -1},
       true},
      {"delete the only page",
       {1, 0},
       [](TDocumentEditor& e) {
         e.Delete({1, 0});
       },
       "A[a0,a1] B[] C[]",
       {1, -1},
       true},
      {"delete the last page",
       {0, 1},
       [](TDocumentEditor& e) {
         e.Delete({0, 1});
       },
       "A[a0] B[b0] C[]",
       {0, 0},
       true},
      {"move a group up",
       {1, -1},
       [](TDocumentEditor& e) {
         e.MoveUp({1, -1});
       },
       "B[b0] A[a0,a1] C[]",
       {0, -1},
       true},
      {"move a page down",
       {0, 0},
       [](TDocumentEditor& e) {
         e.MoveDown({0, 0});
       },
       "A[a1,a0] B[b0] C[]",
       {0, 1},
       true},
      {"drop a page on another group",
       {0, 0},
       [](TDocumentEditor& e) {
         e.Drop({0, 0}, {2, -1});
       },
       "A[a1] B[b0] C[a0]",
       {2, 0},
       true},
      {"change the colour",
       {1, -1},
       [](TDocumentEditor& e) { e.ChangeTag(1); },
       "A[a0,a1] B[b0] C[]",
       {1, -1},
       false},
      {"replace text",
       {0, 1},
       [](TDocumentEditor& e) {
         e.ReplaceText({{0, 1}, 5, 4, "X", TTextInput::tiSingle});
       },
       "A[a0,a1] B[b0] C[]",
       {0, 1},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppDocument doc;
    FillThree(doc, c.Start.Group, c.Start.Item);
    TDocumentEditor e(doc);
    const std::string before = Snapshot(doc);
    c.Command(e);
    const std::string after = Snapshot(doc);
    EXPECT_NE(after, before);
    EXPECT_EQ(Outline(doc), c.Outline);
    EXPECT_EQ((TPosition{doc.CurrentGroup, doc.CurrentItem}), c.After);
    EXPECT_EQ(doc.Modified, c.Modifies);
    EXPECT_EQ(e.StepCount(), 1u);
    // Undo walks away to where the user was: the position is the start's.
    doc.CurrentGroup = -1;
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(Snapshot(doc), before);
    EXPECT_FALSE(doc.Modified);
    doc.CurrentGroup = -1;
    ASSERT_TRUE(e.Redo());
    EXPECT_EQ(Snapshot(doc), after);
    EXPECT_EQ(doc.Modified, c.Modifies);
    EXPECT_FALSE(e.Redo());
  }
}

// Another record moves; the current one stays current wherever its index goes.
TEST_F(DocumentEditor, ThePositionStaysOnItsRecordWhenAnotherMoves) {
  const struct {
    const char* Name;
    TPosition Start;
    std::function<void(TDocumentEditor&)> Command;
  } cases[] = {
      {"a page dropped before the current one",
       {0, 0},
       [](auto& e) {
         e.Drop({1, 0}, {0, 0});
       }},
      {"a page dropped before a later one",
       {0, 1},
       [](auto& e) {
         e.Drop({1, 0}, {0, 0});
       }},
      {"a page dropped after the current one",
       {0, 0},
       [](auto& e) {
         e.Drop({1, 0}, {0, 1});
       }},
      {"a page dropped away from before it",
       {0, 1},
       [](auto& e) {
         e.Drop({0, 0}, {1, 0});
       }},
      {"a page dropped on the current group",
       {0, -1},
       [](auto& e) {
         e.Drop({1, 0}, {0, -1});
       }},
      {"a page moved down over it",
       {0, 1},
       [](auto& e) {
         e.MoveDown({0, 0});
       }},
      {"a page moved up over it",
       {0, 0},
       [](auto& e) {
         e.MoveUp({0, 1});
       }},
      {"a page of another group moved",
       {1, 0},
       [](auto& e) {
         e.MoveDown({0, 0});
       }},
      {"a group moved down over its group",
       {1, 0},
       [](auto& e) {
         e.MoveDown({0, -1});
       }},
      {"a group moved up over it",
       {1, -1},
       [](auto& e) {
         e.MoveUp({2, -1});
       }},
      {"a group dropped before it",
       {1, -1},
       [](auto& e) {
         e.Drop({2, -1}, {0, -1});
       }},
      {"a group dropped from before it",
       {2, -1},
       [](auto& e) {
         e.Drop({0, -1}, {2, -1});
       }},
  };
  const auto nameAt = [](const TAppDocument& d) {
    const TFLDGroup& group = d.Groups.Get(d.CurrentGroup);
    return d.CurrentItem == -1 ? group.Name : group.Items.Get(d.CurrentItem).Name;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppDocument doc;
    FillThree(doc, c.Start.Group, c.Start.Item);
    TDocumentEditor e(doc);
    const std::string current = nameAt(doc);
    const std::string outline = Outline(doc);
    c.Command(e);
    ASSERT_NE(Outline(doc), outline) << "the command moved nothing";
    EXPECT_EQ(nameAt(doc), current);
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ((TPosition{doc.CurrentGroup, doc.CurrentItem}), c.Start);
  }
}

TEST_F(DocumentEditor, CommandsWhosePreconditionFailsDoNothing) {
  const std::string before = Snapshot(document);
  EXPECT_FALSE(editor.MoveUp({0, -1}));
  EXPECT_FALSE(editor.MoveUp({0, 0}));
  EXPECT_FALSE(editor.MoveDown({2, -1}));
  // {0, 1} is the last page of A. Groups follow it, but a page does not move down across the end
  // of its own group.
  EXPECT_FALSE(editor.MoveDown({0, 1}));
  EXPECT_FALSE(editor.Delete({}));
  EXPECT_FALSE(editor.AddPage(-1, NewPage("x")));
  EXPECT_FALSE(editor.Drop({0, -1}, {1, 0}));  // a group on a page
  EXPECT_FALSE(editor.Drop({0, 0}, {}));       // a page on empty space
  EXPECT_FALSE(editor.ChangeTag(-1));
  EXPECT_FALSE(editor.Undo());
  EXPECT_FALSE(editor.Redo());
  // A refused command must leave neither a changed record nor an empty step behind.
  EXPECT_EQ(Snapshot(document), before);
  EXPECT_EQ(editor.StepCount(), 0u);
  EXPECT_FALSE(document.Modified);
}

// Records what observers hear, one word per notification.
class TLog final : public TEditObserver {
 public:
  std::vector<std::string> Heard;
  void BeginInsert(TListRow at) override { Add("+", at.List, at.Row); }
  void EndInsert(TListRow at) override { Add("+.", at.List, at.Row); }
  void BeginRemove(TListRow at) override { Add("-", at.List, at.Row); }
  void EndRemove(TListRow at) override { Add("-.", at.List, at.Row); }
  void BeginMove(TRowMove m) override { Add("m", m.From.List, m.From.Row, m.To.List, m.To.Row); }
  void EndMove(TRowMove m) override { Add("m.", m.From.List, m.From.Row, m.To.List, m.To.Row); }
  void BeginChange(TPosition p, TAspect a) override {
    Add("c", p.Group, p.Item, static_cast<int>(a));
  }
  void EndChange(TPosition p, TAspect a) override {
    Add("c.", p.Group, p.Item, static_cast<int>(a));
  }
  void BeginReset() override { Heard.push_back("r"); }
  void EndReset() override { Heard.push_back("r."); }
  void Applied(const TEdit& edit) override {
    Add("applied", static_cast<int>(edit.Kind), edit.Position.Group, edit.Position.Item);
  }
  void Settled() override { Heard.push_back("settled"); }

 private:
  // Each value is appended after a space, so Add("m", 0, 1, 1, 1) records "m 0 1 1 1".
  template <class... T>
  void Add(const char* what, T... values) {
    std::string s = what;
    ((s += " " + std::to_string(values)), ...);
    Heard.push_back(s);
  }
};

TEST_F(DocumentEditor, ObserversHearEachChangeAroundItAndOnceItIsDone) {
  TLog log;
  editor.AddObserver(log);
  const auto kinds = [](TEditKind k) { return std::to_string(static_cast<int>(k)); };
  const struct {
    const char* Name;
    std::function<void()> Act;
    std::vector<std::string> Heard;
  } cases[] = {
      {"delete",
       [&] {
         editor.Delete({0, -1});
       },
       {"- -1 0", "-. -1 0", "applied " + kinds(TEditKind::ekRemoveGroup) + " 0 -1", "settled"}},
      {"undo brings it back",
       [&] { editor.Undo(); },
       {"+ -1 0", "+. -1 0", "applied " + kinds(TEditKind::ekInsertGroup) + " 0 -1", "settled"}},
      {"a page moves to another group",
       [&] {
         editor.Drop({0, 1}, {1, 0});
       },
       {"m 0 1 1 1", "m. 0 1 1 1", "applied " + kinds(TEditKind::ekMovePage) + " 0 -1", "settled"}},
      {"a name",
       [&] {
         editor.Rename({2, -1}, "x");
       },
       {"c 2 -1 0", "c. 2 -1 0", "applied " + kinds(TEditKind::ekRename) + " 0 -1", "settled"}},
      {"one step of two edits settles once",
       [&] {
         TStepScope step(editor);
         editor.ReplaceText({{2, -1}, 0, 0, "a", TTextInput::tiSingle});
         editor.SetExpanded(2, true);
       },
       {"c 2 -1 1", "c. 2 -1 1", "applied " + kinds(TEditKind::ekReplaceText) + " 0 -1", "c 2 -1 3",
        "c. 2 -1 3", "applied " + kinds(TEditKind::ekSetExpanded) + " 0 -1", "settled"}},
      {"the same position is no change",
       [&] {
         editor.SetPosition({0, -1});
       },
       {"settled"}},
      {"a reset",
       [&] { editor.Reset([](TAppDocument& d) { d.New(); }); },
       {"r", "r.", "applied " + kinds(TEditKind::ekReset) + " 0 0", "settled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    log.Heard.clear();
    c.Act();
    EXPECT_EQ(log.Heard, c.Heard);
  }
}

TEST_F(DocumentEditor, ABadIndexFailsBeforeAnyoneHearsOfIt) {
  TLog log;
  editor.AddObserver(log);
  const std::string before = Snapshot(document);
  EXPECT_THROW(editor.Rename({5, -1}, "x"), EListError);
  EXPECT_THROW(editor.ReplaceText({{0, 9}, 0, 0, "x", TTextInput::tiTyping}), EListError);
  EXPECT_THROW(editor.ReplaceText({{0, -1}, 3, 100, "x", TTextInput::tiTyping}), std::out_of_range);
  EXPECT_THROW(editor.SetExpanded(3, true), EListError);
  TEdit move;
  move.Kind = TEditKind::ekMoveGroup;
  move.Group = 0;
  move.ToGroup = 3;
  EXPECT_THROW(editor.Apply(std::move(move)), EListError);
  EXPECT_TRUE(log.Heard.empty());
  EXPECT_EQ(Snapshot(document), before);
  EXPECT_EQ(editor.StepCount(), 0u);
}

TEST_F(DocumentEditor, TypingMergesUntilSomethingElseHappens) {
  const TPosition a0{0, 0};
  const TPosition a1{0, 1};
  const struct {
    const char* Name;
    std::function<void()> Between;  // after typing "x", before typing "y"
    std::size_t Steps;
  } cases[] = {
      {"typing on", [] {}, 1},
      {"a short pause", [&] { clock.Now += 800ms; }, 1},
      {"a pause of a second", [&] { clock.Now += 1000ms; }, 2},
      {"moving the caret", [&] { editor.SetSelection(a0, 0, 0); }, 1},
      {"another command", [&] { editor.ChangeTag(1); }, 3},
      {"another record and back", [&] { editor.SetPosition(a1), editor.SetPosition(a0); }, 2},
      {"undo then redo", [&] { editor.Undo(), editor.Redo(); }, 2},
      {"a save", [&] { editor.MarkSaved(true); }, 2},
      {"a paste",
       [&] {
         editor.ReplaceText({a0, 0, 0, "p", TTextInput::tiSingle});
       },
       3},
      {"typing over a selection",
       [&] {
         editor.ReplaceText({a0, 0, 1, "s", TTextInput::tiTyping});
       },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    editor.Reset([](TAppDocument& d) {
      FillThree(d, 0, 0);
      d.Groups.Get(0).Items.Get(0).Text.clear();
    });
    editor.ReplaceText({a0, 0, 0, "x", TTextInput::tiTyping});
    clock.Now += 100ms;
    c.Between();
    editor.SetPosition(a0);
    const std::int32_t end = static_cast<std::int32_t>(TextAt(a0).size());
    editor.ReplaceText({a0, end, 0, "y", TTextInput::tiTyping});
    clock.Now += 100ms;
    editor.ReplaceText({a0, end + 1, 0, "z", TTextInput::tiTyping});
    EXPECT_EQ(editor.StepCount(), c.Steps);
    // However merged, undoing everything gives the empty text back.
    while (editor.Undo()) {
    }
    EXPECT_EQ(TextAt(a0), "");
  }
}

TEST_F(DocumentEditor, TheNameGivenToANewRecordJoinsTheStepThatAddedIt) {
  const struct {
    const char* Name;
    std::function<void()> Between;  // after the add, before the rename
    std::size_t Steps;
  } cases[] = {
      {"named at once", [] {}, 1},
      {"the caret moved",
       [&] {
         editor.SetSelection({3, -1}, 0, 0);
       },
       1},
      {"another command first", [&] { editor.ChangeTag(0); }, 3},
      {"undone and redone first", [&] { editor.Undo(), editor.Redo(); }, 2},
      {"saved first", [&] { editor.MarkSaved(true); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    editor.Reset([](TAppDocument& d) { FillThree(d); });
    const std::string before = Snapshot(document);
    editor.AddGroup(NewGroup("Nová skupina"));
    // Names the record whose next rename belongs to the step just made; the fourth group has index
    // 3.
    editor.JoinNextRename({3, -1});
    c.Between();
    editor.Rename({3, -1}, "D");
    EXPECT_EQ(editor.StepCount(), c.Steps);
    EXPECT_EQ(Outline(document), "A[a0,a1] B[b0] C[] D[]");
    while (editor.Undo()) {
    }
    EXPECT_EQ(Outline(document), "A[a0,a1] B[b0] C[]");
    // When the rename joined the add, one undo takes back both, and otherwise several do; either
    // way the start must return exactly.
    EXPECT_EQ(Snapshot(document), before);
  }
  // Only the record named joins.
  editor.AddGroup(NewGroup("Nová skupina"));
  editor.JoinNextRename({3, -1});
  editor.Rename({0, -1}, "X");
  // The pending join was for {3, -1}, so renaming group 0 makes a step of its own beside the add.
  EXPECT_EQ(editor.StepCount(), 2u);
}

TEST_F(DocumentEditor, TypedRunsUndoWithTheirCaretAndPosition) {
  const TPosition b0{1, 0};
  editor.SetPosition(b0);
  TextAt(b0) = "ab";
  editor.SetSelection(b0, 2, 0);
  const std::string start = Snapshot(document);
  Type(b0, 2, "c");
  Type(b0, 3, "d");
  editor.ReplaceText({b0, 3, 1, "", TTextInput::tiTyping});  // rubs out "d"
  editor.ReplaceText({b0, 2, 1, "", TTextInput::tiTyping});  // and "c"
  editor.ReplaceText({b0, 1, 1, "", TTextInput::tiTyping});  // and "b"
  Type(b0, 1, "\xE8");                                       // a Czech letter, one byte
  EXPECT_EQ(TextAt(b0), "a\xE8");
  editor.SetSelection(b0, 0, 2);
  const std::string typed = Snapshot(document);
  ASSERT_EQ(editor.StepCount(), 1u);
  editor.SetPosition({2, -1});
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(Snapshot(document), start);
  ASSERT_TRUE(editor.Redo());
  EXPECT_EQ(Snapshot(document), typed);
}

TEST_F(DocumentEditor, ASelectionComesBackWithItsDirection) {
  const TPosition a0{0, 0};
  const TFLDItem& page = document.Groups.Get(0).Items.Get(0);
  editor.SetSelection(a0, 2, 3, true);
  EXPECT_TRUE(editor.SelectionBackward(a0));
  EXPECT_FALSE(editor.SelectionBackward({0, 1}));
  editor.ReplaceText({a0, 2, 3, "x", TTextInput::tiTyping});  // typed over it
  EXPECT_FALSE(editor.SelectionBackward(a0));
  ASSERT_TRUE(editor.Undo());
  EXPECT_TRUE(editor.SelectionBackward(a0));
  EXPECT_EQ(page.SelStart, 2);
  EXPECT_EQ(page.SelLength, 3);
  ASSERT_TRUE(editor.Redo());
  EXPECT_FALSE(editor.SelectionBackward(a0));
  ASSERT_TRUE(editor.Undo());
  // Only the direction changes: still a change.
  editor.SetSelection(a0, 2, 3, false);
  EXPECT_FALSE(editor.SelectionBackward(a0));
  // A caret has no direction, and one that records shift away from is lost.
  editor.SetSelection(a0, 1, 0, true);
  EXPECT_FALSE(editor.SelectionBackward(a0));
  editor.SetSelection(a0, 1, 2, true);
  ASSERT_TRUE(editor.MoveDown(a0));
  EXPECT_FALSE(editor.SelectionBackward(a0));
  EXPECT_FALSE(editor.SelectionBackward({0, 1}));
}

TEST_F(DocumentEditor, ModifiedFollowsTheSavedPoint) {
  const TPosition a0{0, 0};
  editor.SetPosition(a0);
  Type(a0, 0, "1");
  editor.MarkSaved(true);
  EXPECT_FALSE(document.Modified);
  EXPECT_TRUE(document.Named);
  // Saving ends the typing run, so this becomes a second step and the saved point lies between the
  // two.
  Type(a0, 0, "2");
  EXPECT_TRUE(document.Modified);
  editor.ChangeTag(0);
  // The history is now "1", saved, "2", colour. The walk passes the saved point in both
  // directions, and Modified must be false exactly there; it ends at that point.
  const struct {
    const char* Name;
    bool (TDocumentEditor::*Walk)();
    bool Modified;
  } walk[] = {
      {"undo the colour", &TDocumentEditor::Undo, true},
      {"undo back to the saved point", &TDocumentEditor::Undo, false},
      {"undo past it", &TDocumentEditor::Undo, true},
      {"redo to it", &TDocumentEditor::Redo, false},
      {"redo away from it", &TDocumentEditor::Redo, true},
      {"back again", &TDocumentEditor::Undo, false},
  };
  for (const auto& w : walk) {
    SCOPED_TRACE(w.Name);
    ASSERT_TRUE((editor.*w.Walk)());
    EXPECT_EQ(document.Modified, w.Modified);
  }
  // A colour alone after the save does not count as a change.
  editor.ChangeTag(0);
  EXPECT_FALSE(document.Modified);
  editor.Undo();
  // A new change where the saved state could be redone loses that state for good.
  editor.Undo();
  // The second undo took back "1", so the saved state could be reached just by redo. This typing
  // discards that redo, and undoing it leads to the state before "1", which was never saved.
  Type(a0, 0, "3");
  EXPECT_TRUE(document.Modified);
  editor.Undo();
  EXPECT_TRUE(document.Modified);
}

TEST_F(DocumentEditor, ResetStartsAnEmptyHistoryUnlessTheFillFails) {
  editor.Delete({0, -1});
  // The fill throws before it touches the document, so the deletion and its step must both still
  // be there.
  EXPECT_THROW(editor.Reset([](TAppDocument&) { throw std::runtime_error("damaged"); }),
               std::runtime_error);
  EXPECT_EQ(editor.StepCount(), 1u);
  EXPECT_TRUE(document.Modified);
  editor.Reset([](TAppDocument& d) { d.New(); });
  EXPECT_EQ(editor.StepCount(), 0u);
  EXPECT_FALSE(document.Modified);
  EXPECT_FALSE(editor.Undo());
  EXPECT_EQ(Outline(document), "Skupina 1[Strana 1]");
}

TEST_F(DocumentEditor, ReplaceTakesAnotherDocumentAsAReset) {
  TLog log;
  editor.Rename({0, -1}, "X");
  editor.AddObserver(log);
  TAppDocument other;
  FillDocument(other, {{"Jiná", {"p"}}}, 0, 0);
  other.SetFileName("/tmp/jiný.fld");
  other.FileHash = 77;
  document.Named = true;
  editor.Replace(std::move(other));
  editor.RemoveObserver(log);
  EXPECT_EQ(Outline(document), "Jiná[p]");
  EXPECT_EQ(Position(), (TPosition{0, 0}));
  EXPECT_EQ(document.Title, "jiný");
  EXPECT_EQ(document.FileHash, 77u);
  EXPECT_TRUE(document.Named) << "named or not is MarkSaved's to say";
  EXPECT_EQ(editor.StepCount(), 0u);
  EXPECT_FALSE(document.Modified);
  EXPECT_EQ(log.Heard, (std::vector<std::string>{"r", "r.", "applied 12 0 0", "settled"}));
}

TEST_F(DocumentEditor, AStepOfManyEditsUndoesAtOnce) {
  const std::string before = Snapshot(document);
  {
    TStepScope all(editor);
    for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
      editor.ReplaceText({{g, -1}, 0, 4, "TEXT", TTextInput::tiSingle});
      TStepScope nested(editor);
      for (std::int32_t i = 0; i < document.Groups.Get(g).Items.Count(); ++i)
        editor.ReplaceText({{g, i}, 0, 4, "PAGE", TTextInput::tiTyping});
    }
    EXPECT_EQ(editor.StepCount(), 0u);  // not yet a step
    EXPECT_FALSE(editor.Undo());
  }
  EXPECT_EQ(editor.StepCount(), 1u);
  EXPECT_EQ(document.Groups.Get(1).Items.Get(0).Text, "PAGE text b0");
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(Snapshot(document), before);
  { TStepScope empty(editor); }
  EXPECT_EQ(editor.StepCount(), 1u);  // an empty step is none
}

TEST_F(DocumentEditor, DeletedRecordsMoveIntoTheHistory) {
  const TFLDGroup* group = &document.Groups.Get(0);
  const TFLDItem* page = &document.Groups.Get(1).Items.Get(0);
  editor.Delete({1, 0});
  editor.Delete({0, -1});
  editor.Undo();
  editor.Undo();
  // The addresses are compared, not the contents: undo must put back the very object that was
  // deleted, not a copy of it.
  EXPECT_EQ(&document.Groups.Get(0), group);
  EXPECT_EQ(&document.Groups.Get(1).Items.Get(0), page);
  editor.Redo();
  editor.Redo();
  // One more round trip: the object must survive redo taking it out a second time.
  editor.Undo();
  EXPECT_EQ(&document.Groups.Get(0), group);
}

TEST_F(DocumentEditor, TheHistoryDropsItsOldestStepsBeyondItsLimit) {
  const TPosition a0{0, 0};
  editor.SetPosition(a0);
  const std::string big(1000, 'x');
  editor.SetHistoryLimit(10 * (big.size() + sizeof(TEdit)));
  for (int i = 0; i < 30; ++i) {
    // Replacing the whole text each time keeps a thousand bytes per step.
    editor.ReplaceText({a0, 0, static_cast<std::int32_t>(TextAt(a0).size()),
                        big + std::to_string(i), TTextInput::tiSingle});
  }
  EXPECT_LE(editor.HistoryBytes(), editor.HistoryLimit());
  EXPECT_GE(editor.StepCount(), 8u);
  EXPECT_LT(editor.StepCount(), 30u);
  // What is left undoes the newest steps, newest first.
  editor.Undo();
  EXPECT_EQ(TextAt(a0), big + "28");
  while (editor.Undo()) {
  }
  EXPECT_NE(TextAt(a0), "page text a0");  // the oldest are gone
  EXPECT_TRUE(document.Modified);         // and the saved point with them
  // A single step larger than the limit is kept: it is the one wanted back.
  editor.SetHistoryLimit(10);
  editor.Delete({0, -1});
  EXPECT_EQ(editor.StepCount(), 1u);
  EXPECT_TRUE(editor.Undo());
}

TEST_F(DocumentEditor, AReplayedEditIsAStepAsItsCommandIs) {
  const auto edit = [](TEditKind kind, TPosition at) {
    TEdit e;
    e.Kind = kind;
    e.Group = at.Group;
    e.Item = at.Item;
    e.Position = at;
    return e;
  };
  const struct {
    const char* Name;
    TEditKind Kind;
    TPosition At;
    std::size_t Steps;
    bool Modified;
  } cases[] = {
      {"remove a page", TEditKind::ekRemovePage, {0, 1}, 1, true},
      {"remove a group", TEditKind::ekRemoveGroup, {2, -1}, 1, true},
      {"rename", TEditKind::ekRename, {1, 0}, 1, true},
      {"text", TEditKind::ekReplaceText, {1, -1}, 1, true},
      {"colour", TEditKind::ekSetTag, {1, -1}, 1, false},
      {"expanded", TEditKind::ekSetExpanded, {1, -1}, 0, false},
      {"selection", TEditKind::ekSetSelection, {1, 0}, 0, false},
      {"position", TEditKind::ekSetPosition, {2, -1}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppDocument doc;
    FillThree(doc);
    TDocumentEditor e(doc);
    TEdit applied = edit(c.Kind, c.At);
    applied.Value = 1;
    applied.Bytes = "x";
    e.Apply(std::move(applied));
    EXPECT_EQ(e.StepCount(), c.Steps);
    EXPECT_EQ(doc.Modified, c.Modified);
    EXPECT_EQ((TPosition{doc.CurrentGroup, doc.CurrentItem}), c.At);
  }
  EXPECT_THROW(editor.Apply(edit(TEditKind::ekReset, {0, -1})), std::invalid_argument);
  EXPECT_EQ(editor.StepCount(), 0u);
}

TEST(EditClone, ACopyOwnsItsRecordsAndAppliesTheSame) {
  TEdit insert;
  insert.Kind = TEditKind::ekInsertGroup;
  insert.Group = 1;
  insert.Position = {1, 0};
  insert.NewGroup = NewGroup("N");
  insert.NewGroup->Items.Add(NewPage("n0"));
  insert.NewGroup->Tag = 3;
  TEdit copy = Clone(insert);
  insert.NewGroup->Name = "changed after the copy";
  TAppDocument original;
  TAppDocument cloned;
  FillThree(original);
  FillThree(cloned);
  TDocumentEditor(original).Apply(std::move(insert));
  TDocumentEditor(cloned).Apply(std::move(copy));
  EXPECT_EQ(Outline(cloned), "A[a0,a1] N[n0] B[b0] C[]");
  original.Groups.Get(1).Name = "N";
  EXPECT_EQ(Snapshot(cloned), Snapshot(original));

  // A reported insert has no record: the copy takes it from the document.
  TEdit reported;
  reported.Kind = TEditKind::ekInsertPage;
  reported.Group = 1;
  reported.Item = 0;
  reported.SelBackward = true;
  const TEdit replayable = CloneReported(reported, original);
  ASSERT_NE(replayable.NewPage, nullptr);
  EXPECT_EQ(replayable.NewPage->Name, "n0");
  EXPECT_TRUE(replayable.SelBackward);
  EXPECT_EQ(CloneReported(reported, original).NewGroup, nullptr);
}

// Keeps what a recovery journal would: every reported edit, inserts with a
// copy of the record they brought.
class TJournal final : public TEditObserver {
 public:
  explicit TJournal(const TAppDocument& document) : document_(document) {}
  std::vector<TEdit> Edits;
  void Applied(const TEdit& edit) override { Edits.push_back(CloneReported(edit, document_)); }

 private:
  const TAppDocument& document_;
};

// The bytes of the native file the document saves to.
std::string SavedBytes(TAppDocument& document) {
  // The random name is chosen once per process and reused by each call; the file is removed again
  // before the function returns.
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("folion-editing-" + std::to_string(std::random_device{}()) + ".fld");
  // The name is put back after saving, so the document does not keep pointing at the temporary
  // file.
  const std::string fileName = document.FileName;
  document.FileName = path.string();
  document.Save();
  document.FileName = fileName;
  std::ifstream file(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Closed before it is removed, since Windows does not delete a file that is open here.
  file.close();
  std::filesystem::remove(path);
  return bytes;
}

// Seeded random runs of every command, typing, paste and undo/redo: undoing
// everything gives the start back, redoing everything the newest state, and
// the reported edits replayed on a copy of the start give the same document.
TEST(DocumentEditorModel, RandomRunsUndoRedoAndReplayExactly) {
  for (const unsigned seed : {1u, 7u, 1609u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int n) {
      return static_cast<std::int32_t>(random() % static_cast<unsigned>(n));
    };
    TAppDocument document;
    FillThree(document, 0, 0);
    TManualClock clock;
    TDocumentEditor editor(document);
    editor.SetClock(clock.Clock());
    TJournal journal(document);
    editor.AddObserver(journal);
    std::string start = SavedBytes(document);
    std::string newest = start;
    int names = 0;
    TPosition typedIn;
    std::int32_t caret = 0;

    for (int step = 0; step < 600; ++step) {
      const TPosition at{document.CurrentGroup, document.CurrentItem};
      const bool bound = !at.IsNone();
      clock.Now += std::chrono::milliseconds(pick(4) == 0 ? 1500 : 150);
      const std::size_t steps = editor.StepCount();
      const std::string before = Snapshot(document);
      const std::int32_t action = pick(14);
      const bool command = action != 10 && action != 11 && action != 12;
      // Undoing everything comes back to where the first step began.
      if (command && !editor.CanUndo()) start = SavedBytes(document);
      switch (action) {
        case 0:
          editor.AddGroup(NewGroup("g" + std::to_string(names++)));
          break;
        case 1:
          if (bound) editor.AddPage(at.Group, NewPage("p" + std::to_string(names++)));
          break;
        case 2:
          if (bound) editor.Rename(at, "n" + std::to_string(names++));
          break;
        case 3:
          if (bound && pick(3) == 0) editor.Delete(at);
          break;
        case 4:
          if (bound) editor.MoveUp(at);
          break;
        case 5:
          if (bound) editor.MoveDown(at);
          break;
        case 6: {
          const std::int32_t nodes = NodeCount(document.Groups);
          if (bound) editor.Drop(at, PositionAtAbsolute(document.Groups, pick(nodes + 1)));
          break;
        }
        case 7:
          if (bound) editor.ChangeTag(at.Group);
          break;
        case 8:
        case 9: {
          if (!bound) break;
          const std::string& text =
              document.Groups.Get(at.Group).Items.Count() > at.Item && at.Item >= 0
                  ? document.Groups.Get(at.Group).Items.Get(at.Item).Text
                  : document.Groups.Get(at.Group).Text;
          const auto size = static_cast<std::int32_t>(text.size());
          // Mostly typing on at the caret, as people do; now and then elsewhere.
          std::int32_t offset = pick(size + 1);
          if (at == typedIn && pick(5) != 0) offset = std::min(caret, size);
          const std::int32_t removed = pick(std::min(3, size - offset) + 1);
          typedIn = at;
          if (pick(5) == 0) {
            if (offset == 0) break;
            editor.ReplaceText({at, offset - 1, 1, "", TTextInput::tiTyping});  // a backspace
            caret = offset - 1;
          } else if (pick(5) == 0) {
            editor.ReplaceText({at, offset, removed, "\r\npasted", TTextInput::tiSingle});
            caret = offset + 8;
          } else {
            // A burst of keys, each its own report as the text box sends them.
            for (std::int32_t k = pick(6); k >= 0; --k) {
              editor.ReplaceText({at, offset, 0, "k", TTextInput::tiTyping});
              caret = ++offset;
            }
          }
          break;
        }
        case 10: {
          const std::int32_t nodes = NodeCount(document.Groups);
          if (nodes > 0) editor.SetPosition(PositionAtAbsolute(document.Groups, pick(nodes)));
          break;
        }
        case 11:
          editor.Undo();
          break;
        case 12:
          editor.Redo();
          break;
        case 13: {
          TStepScope all(editor);
          for (std::int32_t g = 0; g < document.Groups.Count(); ++g)
            editor.ReplaceText({{g, -1}, 0, 0, "*", TTextInput::tiSingle});
          break;
        }
      }
      // The newest state is the one right after a command made or grew the
      // last step.
      if (command && (editor.StepCount() != steps || Snapshot(document) != before))
        newest = SavedBytes(document);
      if (document.Groups.Count() == 0) {
        if (!editor.CanUndo()) start = SavedBytes(document);
        editor.AddGroup(NewGroup("g" + std::to_string(names++)));
        newest = SavedBytes(document);
      }
    }

    // Replaying the journal on the start gives the same document.
    TAppDocument copy;
    FillThree(copy, 0, 0);
    TDocumentEditor replay(copy);
    for (TEdit& edit : journal.Edits) replay.Apply(std::move(edit));
    EXPECT_EQ(Snapshot(copy), Snapshot(document));

    // The saved files are byte for byte the ones of those states.
    while (editor.Undo()) {
    }
    EXPECT_EQ(SavedBytes(document), start);
    EXPECT_FALSE(document.Modified);
    while (editor.Redo()) {
    }
    EXPECT_EQ(SavedBytes(document), newest);
  }
}

}  // namespace
}  // namespace folion::test
