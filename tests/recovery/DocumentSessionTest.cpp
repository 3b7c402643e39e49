#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>

#include "DocumentSession.h"
#include "EditingTestSupport.h"
#include "RecoveryTestSupport.h"

namespace folion {
namespace {

using test::TScratch;
namespace fs = std::filesystem;

// One run of the program: a document, its editor and its session.
struct TRun {
  explicit TRun(const std::string& state) : session(editor, state, nullptr) {}
  // The order of the members matters: the editor is built on doc and the session on the editor,
  // and they are destroyed in reverse.
  TAppDocument doc;
  TDocumentEditor editor{doc};
  TDocumentSession session;

  void Open(const std::string& path) {
    doc.SetFileName(path);
    editor.Reset([](TAppDocument& d) { d.Load(); });
    editor.MarkSaved(true);
    session.Loaded();
  }
  void Save() {
    doc.BeforeReplace = [this] { session.KeepVersion(); };
    doc.Save();
    editor.MarkSaved(true);
    session.Saved();
  }
  void Type(const std::string& text) {
    const std::int32_t at = static_cast<std::int32_t>(doc.Groups.Get(0).Items.Get(0).Text.size());
    editor.ReplaceText({{0, 0}, at, 0, text, TTextInput::tiTyping});
  }
  std::string Text() const { return doc.Groups.Get(0).Items.Get(0).Text; }
};

class DocumentSessionTest : public ::testing::Test {
 protected:
  TScratch dir;
  std::string state = dir / "state";
  std::string path = dir / "doc.fld";

  // Leaves an unedited document at path. A test may call this again to put the file back after
  // changing it.
  void SetUp() override {
    TAppDocument doc;
    test::FillDocument(doc, {{"Skupina", {"Strana"}}}, 0, 0);
    doc.SetFileName(path);
    doc.Save();
  }
};

TEST_F(DocumentSessionTest, ARecoveredNamedDocumentIsModifiedUnsavedAndCarriesOn) {
  {
    TRun crashed(state);
    crashed.Open(path);
    crashed.Type("první");
    crashed.Type(" druhá");
  }  // killed before saving: the journal stays
  // The first pass types more and ends without saving, so the second pass has to recover that
  // addition too. Its empty string selects the branch that saves.
  for (const char* more : {" třetí", ""}) {
    TRun next(state);
    next.editor.Reset([](TAppDocument& d) { d.New(); });
    next.session.Created();
    auto orphans = next.session.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Content.Header.DocumentPath, FullPathOf(path));
    EXPECT_EQ(next.session.Recover(orphans[0], "(beze jména)"),
              TDocumentSession::TRecovered::rcNamed);
    // The first pass expects "první druhá"; the second expects "první druhá třetí", which shows
    // that the journal was carried on after the recovery.
    EXPECT_EQ(next.Text(),
              std::string("první druhá") + (std::string(more).empty() ? " třetí" : ""));
    EXPECT_TRUE(next.doc.Named);
    EXPECT_EQ(next.doc.FileName, FullPathOf(path));
    EXPECT_TRUE(next.doc.Modified);
    EXPECT_FALSE(next.editor.CanUndo()) << "the history starts at the recovered state";
    next.Type(more);
    if (std::string(more).empty()) {
      // Undoing what came after the recovery leaves it unsaved.
      next.editor.Undo();
      EXPECT_TRUE(next.doc.Modified);
      // A save ends the journal.
      next.Save();
      EXPECT_TRUE(fs::is_empty(fs::path(state) / "recovery"));
    }
    // The run ends without saving the first time round: the journal, carried on, stays.
  }
}

TEST_F(DocumentSessionTest, AFileChangedSinceOpensTheRecoveredStateUnnamed) {
  // Another program saves the file meanwhile.
  const auto theirs = [&] {
    // Saved under another name and read back, so that theirs holds the bytes of a real document
    // while path stays untouched.
    TAppDocument other;
    test::FillDocument(other, {{"Cizí", {"Jiná"}}}, 0, 0);
    other.SetFileName(path + ".new");
    other.Save();
    return test::Get(path + ".new");
  }();
  const auto byRename = [&] { fs::rename(path + ".new", path); };
  // As cp or a shell redirection do: the same file, other bytes.
  const auto inPlace = [&] { test::Put(path, theirs); };
  const struct {
    const char* name;
    std::function<void()> change;
    // Whether the file changes between Open and the first edit, when nothing has been typed yet,
    // or after both edits have been flushed.
    bool beforeTheFirstEdit;
  } cases[] = {
      {"replaced by a rename", byRename, false},
      {"written in place", inPlace, false},
      {"written in place before the first edit", inPlace, true},
      {"replaced by a rename before the first edit", byRename, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own state directory, so the journals of earlier cases do not add to the
    // one orphan expected below.
    TScratch scratch;
    const std::string runState = scratch / "state";
    // The previous case left the other program's bytes at path, and a rename used up the ".new"
    // file. Both are put back before each case.
    SetUp();
    test::Put(path + ".new", theirs);
    {
      TRun crashed(runState);
      crashed.Open(path);
      if (c.beforeTheFirstEdit) c.change();
      crashed.Type("moje");
      // Flushing here separates the two edits, so the second is added to a journal that has
      // already been written out.
      ASSERT_TRUE(crashed.session.Journal().Flush());
      crashed.Type(" změna");
      if (!c.beforeTheFirstEdit) {
        ASSERT_TRUE(crashed.session.Journal().Flush());
        c.change();
      }
    }
    ASSERT_EQ(test::Get(path), theirs);

    {
      TRun next(runState);
      // This loads the other program's document. Recover must then replace it in memory with the
      // journal's state and leave the file alone.
      next.Open(path);
      auto orphans = next.session.Orphans(path);
      ASSERT_EQ(orphans.size(), 1u);
      EXPECT_EQ(next.session.Recover(orphans[0], "(beze jména)"),
                TDocumentSession::TRecovered::rcUnnamed);
      EXPECT_EQ(next.Text(), "moje změna");
      // The outline is that of the original file, not "Cizí[Jiná]": the edits are applied to the
      // content they were made on.
      EXPECT_EQ(test::Outline(next.doc), "Skupina[Strana]");
      EXPECT_FALSE(next.doc.Named);
      EXPECT_EQ(next.doc.Title, "(beze jména)");
      EXPECT_TRUE(next.doc.Modified);
      EXPECT_EQ(test::Get(path), theirs) << "the changed file is not touched";
      // Carried on, the journal still gives the document back.
      next.Type(" další");
    }
    TRun third(runState);
    // Asked without a path, because the recovered document no longer has a name to look it up by.
    auto again = third.session.Orphans();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(third.session.Recover(again[0], "(beze jména)"),
              TDocumentSession::TRecovered::rcUnnamed);
    EXPECT_EQ(third.Text(), "moje změna další");
  }
}

TEST_F(DocumentSessionTest, ANeverSavedDocumentComesBack) {
  {
    TRun crashed(state);
    // The placeholder name serves only as a title here. MarkSaved(false) below goes with it, and
    // the journal's header then says the document is not named.
    crashed.editor.Reset([](TAppDocument& d) {
      d.New();
      d.SetFileName("(beze jména)");
    });
    crashed.editor.MarkSaved(false);
    crashed.session.Created();
    crashed.Type("nikdy neuloženo");
  }
  TRun next(state);
  auto orphans = next.session.Orphans();
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_FALSE(orphans[0].Content.Header.Named);
  EXPECT_EQ(next.session.Recover(orphans[0], "(beze jména)"),
            TDocumentSession::TRecovered::rcUnnamed);
  EXPECT_EQ(next.Text(), "nikdy neuloženo");
  // Journals of one document are not offered when another is opened.
  EXPECT_TRUE(next.session.Orphans(path).empty());
}

TEST_F(DocumentSessionTest, DiscardedAndDeclinedJournals) {
  {
    TRun crashed(state);
    crashed.Open(path);
    crashed.Type("zahodit");
  }
  {
    TRun next(state);
    auto orphans = next.session.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    next.session.Discard(orphans[0]);
    EXPECT_TRUE(next.session.Orphans().empty());
    // A discarded journal is no longer offered, yet something of it is kept in a subdirectory and
    // not deleted outright.
    EXPECT_FALSE(fs::is_empty(fs::path(state) / "recovery/discarded"));
  }
  {
    TRun run(state);
    run.Open(path);
    run.Type("změna");
    // "Ne" at the save question, or a New or Open that gives the changes up.
    run.session.ChangesDiscarded();
    EXPECT_TRUE(run.session.Orphans().empty());
  }
}

TEST_F(DocumentSessionTest, AJournalThatNoLongerFitsChangesNothing) {
  {
    TRun crashed(state);
    crashed.Open(path);
    crashed.Type("změna");
  }
  // The file changed and the base beside the journal is gone.
  test::ReplaceByRename(path, "cizí bajty");
  // With the file changed as well, neither place still holds the content the edits were made on,
  // so the journal cannot be applied.
  for (const auto& entry : fs::directory_iterator(fs::path(state) / "recovery"))
    if (entry.path().string().find(".base") != std::string::npos) fs::remove(entry.path());
  TRun next(state);
  next.editor.Reset([](TAppDocument& d) { d.New(); });
  const std::string before = test::Snapshot(next.doc);
  auto orphans = next.session.Orphans();
  ASSERT_EQ(orphans.size(), 1u);
  // The journal is still listed and fails only when recovered. The open document must come out of
  // the exception exactly as it was.
  EXPECT_THROW(next.session.Recover(orphans[0], "(beze jména)"), EJournalError);
  EXPECT_EQ(test::Snapshot(next.doc), before);
}

TEST_F(DocumentSessionTest, ChangesElsewhereAndKeptVersions) {
  TRun run(state);
  run.Open(path);
  EXPECT_EQ(run.session.CheckDiskFile(), TDiskChange::Unchanged);
  // Only the file's time changes, not its bytes, and that must not count as a change.
  test::SetAge(path, -60);  // touched only
  EXPECT_EQ(run.session.CheckDiskFile(), TDiskChange::Unchanged);
  // Read before the save, to be compared with the version that the save keeps.
  const std::string original = test::Get(path);
  run.Type("a");
  run.Save();
  EXPECT_EQ(run.session.CheckDiskFile(), TDiskChange::Unchanged) << "our own save is no change";
  ASSERT_EQ(run.session.Versions().size(), 1u);
  EXPECT_EQ(test::Get(run.session.Versions()[0].Path), original);
  // A second window saves the same file.
  TRun second(state);
  second.Open(path);
  second.Type("b");
  second.Save();
  // The first run still remembers the file as it saved it, so the second run's save is a change to
  // it, while the second run sees its own bytes.
  EXPECT_EQ(run.session.CheckDiskFile(), TDiskChange::Changed);
  EXPECT_EQ(second.session.CheckDiskFile(), TDiskChange::Unchanged);
}

TEST_F(DocumentSessionTest, ASaveRemovesTheTemporariesOfAnInterruptedOne) {
  // The name holds the document's file name and lies in the same directory, which ties the
  // leftover to doc.fld.
  const std::string stale = dir / ".doc.fld.zzzzzzzz.tmp";
  test::Put(stale, "half a save");
  test::SetAge(stale, 600);
  TRun run(state);
  run.Open(path);
  run.Type("a");
  run.Save();
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace folion

namespace folion {
namespace {

// Journals no program of ours wrote: each is recovered from what it may be
// trusted with, or refused, and none holds the start.
TEST_F(DocumentSessionTest, HostileJournalHeaders) {
#if defined(_WIN32)
  GTEST_SKIP() << "no devices or FIFOs by name on Windows";
#else
  const std::string recovery = state + "/recovery";
  const std::string base = recovery + "/b.base.fld";
  const std::string fifo = recovery + "/f.base.fld";
  const std::string gone = dir / "gone.fld";
  const struct {
    const char* name;
    bool named;
    std::string documentPath;
    std::string baseName;
    TPosition position;  // where the records leave it
    bool recovered;      // or refused as having no usable base
  } cases[] = {
      {"names a device as the document", true, "/dev/zero", "", {0, 0}, false},
      // The document is gone: only the base could bring it back.
      {"names a FIFO as its base", true, gone, "f.base.fld", {0, 0}, false},
      {"a base longer than recorded", true, gone, "b.base.fld", {0, 0}, false},
      {"leaves the position outside the outline", false, "(beze jména)", "", {999, 5}, true},
      {"leaves the page outside its group", false, "(beze jména)", "", {0, 999}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(recovery);
    fs::create_directories(recovery);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::Put(base, test::Get(path) + "and more");
    TJournalHeader header;
    header.Named = c.named;
    header.DocumentPath = c.documentPath;
    header.BaseName = c.baseName;
    // The bytes of the document as saved: a base of another size is not them.
    header.Identity = IdentityOfFile(path);
    if (c.documentPath == "/dev/zero") header.Identity.stat.size = 0;
    TAppDocument made;
    test::FillDocument(made, {{"Skupina", {"Strana"}}}, 0, 0);
    TEdit position;
    position.Kind = TEditKind::ekSetPosition;
    position.Position = c.position;
    std::string bytes = EncodeJournalHeader(header);
    bytes += EncodeJournalRecord({0, NowNs(), EncodeEdit(position, made)});
    test::Put(recovery + "/1-1-hostile.journal", bytes);

    TRun next(state);
    next.editor.Reset([](TAppDocument& d) { d.New(); });
    auto orphans = next.session.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    if (!c.recovered) {
      EXPECT_THROW(next.session.Recover(orphans[0], "(beze jména)"), EJournalBaseError);
      continue;
    }
    next.session.Recover(orphans[0], "(beze jména)");
    const TPosition at = next.editor.Position();
    ASSERT_GE(at.Group, 0);
    ASSERT_LT(at.Group, next.doc.Groups.Count());
    EXPECT_GE(at.Item, -1);
    EXPECT_LT(at.Item, next.doc.Groups.Get(at.Group).Items.Count());
  }
#endif
}

}  // namespace
}  // namespace folion

namespace folion {
namespace {

// A whole run (open, typing, a save that keeps a version, more typing): the
// program writes its document and its state folder and nothing else.
TEST_F(DocumentSessionTest, NothingIsWrittenOutsideTheStateFolderAndTheDocument) {
  {
    TRun run(state);
    run.Open(path);
    run.Type("první");
    ASSERT_TRUE(run.session.Journal().Flush());
    run.Save();
    run.Type(" druhá");
    ASSERT_TRUE(run.session.Journal().Flush());
  }
  const fs::path folder(state);
  std::vector<std::string> outside;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    const fs::path p = entry.path();
    const auto inside = std::mismatch(folder.begin(), folder.end(), p.begin(), p.end());
    if (inside.first == folder.end()) continue;  // the state folder or in it
    if (fs::equivalent(p, path)) continue;
    outside.push_back(platform::Utf8Of(p));
  }
  EXPECT_TRUE(outside.empty()) << outside.front();
  EXPECT_FALSE(fs::is_empty(fs::path(state) / "versions"));
  EXPECT_FALSE(fs::is_empty(fs::path(state) / "recovery"));
}

}  // namespace
}  // namespace folion
