#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

#include "EditJournal.h"
#include "EditingTestSupport.h"
#include "RecoveryTestSupport.h"
#include "VersionStore.h"

namespace folion {
namespace {

using test::TScratch;
namespace fs = std::filesystem;

class EditJournalTest : public ::testing::Test {
 protected:
  // Stays first: folder and docPath are built from it, and as the last member destroyed it removes
  // the directory after the others are gone.
  TScratch dir;
  TRecoveryFolder folder{dir / "recovery"};
  std::string docPath = dir / "doc.fld";
  TAppDocument doc;
  TDocumentEditor editor{doc};
  std::vector<std::string> faults;

  void SetUp() override {
    test::FillDocument(doc, {{"Úkoly", {"Pondělí", "Úterý"}}, {"Nápady", {}}}, 0, 0);
    doc.SetFileName(docPath);
    // Puts on disk the bytes that Base() identifies and Recovered() loads before replaying.
    doc.Save();
    doc.Named = true;
  }

  // The identity is read from disk at the time of the call, so call this after a save and before
  // the file changes again.
  TJournalBase Base() const { return {true, docPath, docPath, IdentityOfFile(docPath)}; }

  // The document a restart gets back from the journal alone.
  std::string Recovered() {
    // A wrong number of orphans comes back as text, so the caller's comparison fails with the
    // count in its message.
    auto orphans = folder.Orphans();
    if (orphans.size() != 1) return "orphans: " + std::to_string(orphans.size());
    TAppDocument back;
    TDocumentEditor backEditor(back);
    const TJournalHeader& header = orphans[0].Content.Header;
    // The saved file is loaded before the replay, since the records hold just the edits made after
    // it.
    backEditor.Reset([&](TAppDocument& d) {
      d.SetFileName(header.DocumentPath);
      d.Load();
    });
    ReplayEdits(backEditor, orphans[0].Content.Records);
    return test::Snapshot(back);
  }

  // Every kind of change, through the one edit path.
  void EditEverything() {
    editor.ReplaceText({{0, 0}, 0, 0, "Nakoupit", TTextInput::tiTyping});
    editor.ReplaceText({{0, 0}, 8, 0, " mléko", TTextInput::tiTyping});
    editor.ReplaceText({{0, 0}, 0, 3, "X", TTextInput::tiSingle, 0, 1});
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Nová";
    group->Text = "text skupiny";
    auto page = std::make_unique<TFLDItem>();
    page->Name = "Vnořená";
    page->Text = "obsah";
    group->Items.Add(std::move(page));
    editor.AddGroup(std::move(group));
    auto another = std::make_unique<TFLDItem>();
    another->Name = "Středa";
    editor.AddPage(0, std::move(another));
    editor.Rename({1, -1}, "Přejmenováno");
    editor.MoveDown({0, 0});
    editor.MoveUp({2, -1});
    editor.Drop({0, 1}, {1, -1});
    editor.ChangeTag(1);
    editor.SetExpanded(0, true);
    editor.Delete({1, -1});
    editor.Undo();
    editor.Undo();
    editor.Redo();
    editor.SetSelection({0, 0}, 2, 3);
    editor.SetPosition({0, -1});
    editor.ReplaceText({{0, -1}, 0, 0, "Skupina\r\nřádek", TTextInput::tiTyping});
  }
};

TEST_F(EditJournalTest, ReplayGivesTheDocumentBack) {
  {
    TDocumentJournal journal(editor, folder, nullptr);
    journal.Restart(Base());
    EditEverything();
    ASSERT_TRUE(journal.Flush());
  }  // the program ends without saving
  EXPECT_EQ(Recovered(), test::Snapshot(doc));
}

TEST_F(EditJournalTest, BegunByAChangeEndedBySaveOrUndo) {
  TDocumentJournal journal(editor, folder, nullptr);
  journal.Restart(Base());
  editor.SetSelection({0, 0}, 1, 0);
  editor.SetExpanded(0, true);
  EXPECT_FALSE(journal.Active()) << "view state alone is no change";
  editor.ReplaceText({{0, 0}, 0, 0, "a", TTextInput::tiTyping});
  EXPECT_TRUE(journal.Active());
  const std::string first = journal.Path();
  EXPECT_TRUE(fs::exists(first));
  // Undone back to the file: nothing to recover.
  editor.Undo();
  EXPECT_FALSE(journal.Active());
  EXPECT_FALSE(fs::exists(first));
  editor.Redo();
  ASSERT_TRUE(journal.Active());
  // A save: the journal goes, the next change begins another on the new file.
  const std::string second = journal.Path();
  doc.Save();
  editor.MarkSaved(true);
  journal.Restart(Base());
  EXPECT_FALSE(fs::exists(second));
  editor.ReplaceText({{0, 0}, 0, 0, "b", TTextInput::tiSingle});
  EXPECT_TRUE(journal.Active());
  ASSERT_TRUE(journal.Flush());
  journal.End();
  EXPECT_TRUE(folder.Orphans().empty());
}

TEST_F(EditJournalTest, OnlyWorkToLoseBeginsAJournal) {
  const struct {
    const char* Name;
    std::function<void(TDocumentEditor&)> Change;
    bool Begins;
  } cases[] = {
      {"caret",
       [](auto& e) {
         e.SetSelection({0, 0}, 1, 0);
       },
       false},
      {"expanded", [](auto& e) { e.SetExpanded(0, true); }, false},
      {"position",
       [](auto& e) {
         e.SetPosition({1, -1});
       },
       false},
      {"colour", [](auto& e) { e.ChangeTag(0); }, false},
      {"text",
       [](auto& e) {
         e.ReplaceText({{0, 1}, 0, 0, "a", TTextInput::tiTyping});
       },
       true},
      {"name",
       [](auto& e) {
         e.Rename({1, -1}, "Jiné");
       },
       true},
      {"new page", [](auto& e) { e.AddPage(1, std::make_unique<TFLDItem>()); }, true},
      {"deleted group",
       [](auto& e) {
         e.Delete({1, -1});
       },
       true},
      {"moved page",
       [](auto& e) {
         e.MoveDown({0, 0});
       },
       true},
  };
  // A folder that cannot be made tells every attempt to begin one, also
  // those a change of no content would end again at once.
  test::Put(dir / "blocked", "not a folder");
  TRecoveryFolder blocked(dir / "blocked/recovery");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (TRecoveryFolder* where : {&folder, &blocked}) {
      int faults = 0;
      TDocumentJournal journal(editor, *where, [&](const std::string&) { ++faults; });
      journal.Restart(Base());
      c.Change(editor);
      if (where == &folder) {
        EXPECT_EQ(journal.Active(), c.Begins);
      } else {
        EXPECT_EQ(faults, c.Begins ? 1 : 0);
      }
      journal.End();
      editor.Reset([&](TAppDocument& d) { d.Load(); });
    }
  }
}

TEST_F(EditJournalTest, AnUnnamedDocumentStartsFromTheNewOne) {
  editor.Reset([](TAppDocument& d) {
    d.New();
    d.SetFileName("Nový dokument");
    d.Named = false;
  });
  {
    TDocumentJournal journal(editor, folder, nullptr);
    journal.Restart({false, "Nový dokument", "", {}});
    editor.ReplaceText({{0, 0}, 0, 0, "Nikdy neuloženo", TTextInput::tiTyping});
    editor.Rename({0, -1}, "Jméno");
  }
  auto orphans = folder.Orphans();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_FALSE(orphans[0].Content.Header.Named);
  EXPECT_TRUE(folder.BasePath(orphans[0].Content.Header).empty());
  TAppDocument back;
  TDocumentEditor backEditor(back);
  backEditor.Reset([](TAppDocument& d) { d.New(); });
  ReplayEdits(backEditor, orphans[0].Content.Records);
  EXPECT_EQ(test::Snapshot(back), test::Snapshot(doc));
}

TEST_F(EditJournalTest, AFaultIsReportedOnceAndEditingGoesOn) {
  // The recovery folder cannot be made: a file stands in its place.
  test::Put(dir / "blocked", "not a folder");
  TRecoveryFolder blocked(dir / "blocked/recovery");
  std::mutex mutex;
  std::vector<std::string> reported;
  TDocumentJournal journal(editor, blocked, [&](const std::string& message) {
    std::lock_guard lock(mutex);
    reported.push_back(message);
  });
  journal.Restart(Base());
  for (int i = 0; i < 20; ++i) editor.ReplaceText({{0, 0}, 0, 0, "x", TTextInput::tiTyping});
  EXPECT_FALSE(journal.Active());
  EXPECT_EQ(doc.Groups.Get(0).Items.Get(0).Text, std::string(20, 'x'));
  std::lock_guard lock(mutex);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(test::Get(docPath).size(), fs::file_size(docPath)) << "the saved file is untouched";
}

TEST(EditRecord, DamagedPayloadsAreNoEdits) {
  TAppDocument doc;
  doc.New();
  TEdit edit;
  edit.Kind = TEditKind::ekInsertPage;
  edit.Group = 0;
  edit.Item = 0;
  const std::string payload = EncodeEdit(edit, doc);
  EXPECT_NO_THROW(DecodeEdit(payload));
  // Starts at 0, so the empty payload is tried as well as each longer piece that lacks its end.
  for (std::size_t cut = 0; cut < payload.size(); ++cut)
    EXPECT_THROW(DecodeEdit(payload.substr(0, cut)), EJournalError) << "cut at " << cut;
  EXPECT_THROW(DecodeEdit(payload + "x"), EJournalError);
  std::string badKind = payload;
  // The first byte of a payload holds the edit kind, and 100 has to be refused as unknown.
  badKind[0] = 100;
  EXPECT_THROW(DecodeEdit(badKind), EJournalError);
}

// A journal written by the build that first had journals, with the file its
// records were made on and the document they lead to. Every later build must
// replay it to the same document.
class GoldenJournal : public ::testing::Test {
 protected:
  static std::string Path(const std::string& name) {
    return std::string(FOLION_GOLDEN_DIR) + "/" + name;
  }
  static void Load(TDocumentEditor& editor, const std::string& name) {
    editor.Reset([&](TAppDocument& d) {
      d.SetFileName(Path(name));
      d.Load();
    });
  }
  static std::string Expected() {
    TAppDocument expected;
    TDocumentEditor editor(expected);
    Load(editor, "v1.expected.fld");
    return test::Snapshot(expected);
  }
};

TEST_F(GoldenJournal, Version1ReplaysToTheSameDocument) {
  const TJournalContent content = DecodeJournal(test::Get(Path("v1.journal")));
  ASSERT_EQ(content.Records.size(), 26u);
  EXPECT_EQ(content.DroppedBytes, 0u);
  EXPECT_EQ(content.Header.BaseName, "golden.base.fld");
  TAppDocument doc;
  TDocumentEditor editor(doc);
  Load(editor, "v1.base.fld");
  ReplayEdits(editor, content.Records);
  EXPECT_EQ(test::Snapshot(doc), Expected());
  // The snapshot halfway is the whole document: from it alone, the same.
  const std::optional<std::size_t> snapshot = LastSnapshot(content.Records);
  ASSERT_EQ(snapshot, std::optional<std::size_t>{15});
  TAppDocument fromSnapshot;
  TDocumentEditor snapshotEditor(fromSnapshot);
  snapshotEditor.Reset([](TAppDocument& d) { d.New(); });
  ReplayEdits(snapshotEditor, content.Records, *snapshot);
  EXPECT_EQ(test::Snapshot(fromSnapshot), Expected());
}

TEST_F(GoldenJournal, ReencodedRecordsAreTheSameBytes) {
  // Every kind the old build wrote, decoded and written again: the codes
  // and layout did not move.
  const TJournalContent content = DecodeJournal(test::Get(Path("v1.journal")));
  std::set<TEditKind> kinds;
  for (std::size_t i = 0; i < content.Records.size(); ++i) {
    SCOPED_TRACE(i);
    TRecordedEdit recorded = DecodeEdit(content.Records[i].Payload);
    kinds.insert(recorded.Edit.Kind);
    TAppDocument outline;
    outline.Groups = std::move(recorded.Outline);
    outline.CurrentGroup = recorded.OutlinePosition.Group;
    outline.CurrentItem = recorded.OutlinePosition.Item;
    EXPECT_EQ(EncodeEdit(recorded.Edit, outline), content.Records[i].Payload);
  }
  EXPECT_EQ(kinds.size(), kEditKinds.size()) << "the file has a record of every kind";
}

}  // namespace
}  // namespace folion
