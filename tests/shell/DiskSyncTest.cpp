#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeView>
#include <filesystem>
#include <functional>

#include "CodePage1250.h"
#include "DiskSync.h"
#include "DocumentSession.h"
#include "FindController.h"
#include "PageTreeView.h"
#include "RecoveryPlatform.h"
#include "SearchPanel.h"
#include "SyncBar.h"
#include "WindowFixture.h"

namespace folion::testing {
namespace {

// The window following its file while other programs change it.
class DiskSyncTest : public TWindowTest {
 public:
  // Long enough for a change to be noticed, settle and load many times over.
  static constexpr int kNoticeMs = 5000;
  // Long enough for a change that is never reported to have been (twice the
  // look every second, plus settling).
  static constexpr int kQuietMs = 2500;

  const QString kName = QStringLiteral("poznámky.fld");
  const std::vector<TGroupContent> kBase = {{"Práce", {"Plán", "Úkoly"}}, {"Doma", {"Nákup"}}};

  TMainForm& Open() {
    path_ = WriteDocument(kName, kBase);
    TMainForm& window = Start({path_});
    took_ = std::make_unique<QSignalSpy>(Part<TDiskSync>(window, "DiskSync"), &TDiskSync::TookIn);
    return window;
  }

  // The bytes of a document as WriteDocument writes it.
  QByteArray BytesOf(const std::vector<TGroupContent>& groups) {
    const QString aside = WriteDocument(QStringLiteral("aside.fld"), groups);
    const QByteArray bytes = FileBytes(aside);
    QFile::remove(aside);
    return bytes;
  }
  void WriteInPlace(const QByteArray& bytes) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.resize(bytes.size()));
  }
  // Another program's edit of one page's text, by a whole new file.
  void ChangeOnDisk(const std::function<void(TAppDocument&)>& edit) {
    TAppDocument other;
    other.SetFileName(Native(path_));
    other.Load();
    edit(other);
    other.Save();
  }

  std::string PageText(std::int32_t group, std::int32_t item) const {
    return Cp1250ToUtf8(DocumentOf(*window_).Groups.Get(group).Items.Get(item).Text);
  }
  void Type(std::int32_t group, std::int32_t item, const std::string& text) {
    TDocumentEditor& editing = EditingOf(*window_);
    const auto at =
        static_cast<std::int32_t>(editing.Document().Groups.Get(group).Items.Get(item).Text.size());
    editing.ReplaceText({{group, item}, at, 0, Utf8ToCp1250(text), TTextInput::tiSingle});
  }
  TSyncBar& Bar() const { return Part<TDiskSync>(*window_, "DiskSync")->Bar(); }
  bool WaitForTookIn() { return took_->wait(kNoticeMs); }
  bool WaitForBar() {
    return QTest::qWaitFor([&] { return !Bar().isHidden(); }, kNoticeMs);
  }

  QString path_;
  std::unique_ptr<QSignalSpy> took_;
};

TEST_F(DiskSyncTest, WithoutUnsavedChangesAChangedFileReloadsInPlaceAsOneStep) {
  const struct {
    const char* name;
    bool inPlace;
  } cases[] = {{"replaced by a rename", false}, {"written in place", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& window = Open();
    window.show();
    // Doma/Nákup selected, its caret inside, Práce expanded.
    EditingOf(window).SetPosition({1, 0});
    EditingOf(window).SetSelection({1, 0}, 5, 2);
    EditingOf(window).SetExpanded(0, true);
    Settle();
    const std::size_t steps = EditingOf(window).StepCount();

    // A group before the selected one shifts it; its text stays.
    const std::vector<TGroupContent> theirs = {
        {"Nová", {"První"}}, {"Práce", {"Plán", "Úkoly"}}, {"Doma", {"Nákup"}}};
    if (c.inPlace) {
      WriteInPlace(BytesOf(theirs));
    } else {
      ChangeOnDisk([](TAppDocument& d) {
        auto group = std::make_unique<TFLDGroup>();
        group->Name = Utf8ToCp1250("Nová");
        auto page = std::make_unique<TFLDItem>();
        page->Name = Utf8ToCp1250("První");
        page->Text = Utf8ToCp1250("Text stránky První");
        group->Items.Add(std::move(page));
        d.Groups.Insert(0, std::move(group));
      });
    }
    ASSERT_TRUE(WaitForTookIn());
    EXPECT_EQ(DocumentGroups(), (QStringList{QStringLiteral("Nová"), QStringLiteral("Práce"),
                                             QStringLiteral("Doma")}));
    EXPECT_EQ(TreeGroups(), DocumentGroups());
    EXPECT_FALSE(DocumentOf(window).Modified);
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_TRUE(Part<QStatusBar>(window, "StatusBar")
                    ->currentMessage()
                    .contains(QStringLiteral("načten znovu")));
    // The same record selected, where it went, caret and expansion kept.
    EXPECT_EQ(EditingOf(window).Position(), (TPosition{2, 0}));
    const QModelIndex current = Part<QTreeView>(window, "PageTree")->currentIndex();
    EXPECT_EQ(current.data().toString(), QStringLiteral("Nákup"));
    EXPECT_EQ(DocumentOf(window).Groups.Get(2).Items.Get(0).SelStart, 5);
    EXPECT_EQ(Part<QPlainTextEdit>(window, "PageText")->textCursor().selectionStart(), 5);
    EXPECT_TRUE(Part<QTreeView>(window, "PageTree")
                    ->isExpanded(Part<QTreeView>(window, "PageTree")->model()->index(1, 0)));

    EXPECT_EQ(EditingOf(window).StepCount(), steps + 1);
    ASSERT_TRUE(EditingOf(window).Undo());
    EXPECT_EQ(DocumentGroups(), (QStringList{QStringLiteral("Práce"), QStringLiteral("Doma")}));
    EXPECT_TRUE(DocumentOf(window).Modified);
  }
}

TEST_F(DiskSyncTest, ChangesThatAreNoneOrNotDoneYetReloadNothing) {
  const struct {
    const char* name;
    std::function<void(DiskSyncTest&)> change;
  } cases[] = {
      {"the same bytes written again",
       [](DiskSyncTest& t) { t.WriteInPlace(t.FileBytes(t.path_)); }},
      {"the same bytes by a rename", [](DiskSyncTest& t) { t.ChangeOnDisk([](TAppDocument&) {}); }},
      {"half of a new file written",
       [](DiskSyncTest& t) {
         const QByteArray bytes = t.BytesOf({{"Cizí", {"Jiná", "Další"}}});
         t.WriteInPlace(bytes.left(bytes.size() / 2));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& window = Open();
    const std::size_t steps = EditingOf(window).StepCount();
    c.change(*this);
    QTest::qWait(kQuietMs);
    EXPECT_EQ(took_->count(), 0);
    EXPECT_EQ(DocumentGroups(), (QStringList{QStringLiteral("Práce"), QStringLiteral("Doma")}));
    EXPECT_EQ(EditingOf(window).StepCount(), steps);
    EXPECT_FALSE(DocumentOf(window).Modified);
    EXPECT_TRUE(prompts_->Errors.empty());
  }
}

TEST_F(DiskSyncTest, AFileFinishedAfterAPauseLoadsWhole) {
  Open();
  const QByteArray bytes = BytesOf({{"Cizí", {"Jiná", "Další"}}});
  WriteInPlace(bytes.left(bytes.size() / 2));
  QTest::qWait(700);
  WriteInPlace(bytes);
  ASSERT_TRUE(WaitForTookIn());
  EXPECT_EQ(DocumentGroups(), QStringList{QStringLiteral("Cizí")});
  EXPECT_EQ(took_->count(), 1);
}

TEST_F(DiskSyncTest, ManyQuickChangesAreOneReload) {
  // Writes in place settle into one reload. A renamed-in file is whole and
  // taken at once; the renames after it, in a burst, settle into one more.
  // A writer stalled for longer than the settling time (a loaded machine,
  // Wine) may cut the burst once more; twenty changes are never twenty
  // reloads.
  const struct {
    const char* name;
    bool byRename;
    int mostReloads;
  } cases[] = {{"written in place", false, 2}, {"renamed into place", true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& window = Open();
    const std::size_t steps = EditingOf(window).StepCount();
    for (int i = 0; i < 20; ++i) {
      const std::vector<TGroupContent> version = {{"Verze " + std::to_string(i), {"Strana"}}};
      if (c.byRename) {
        const QString next = WriteDocument(QStringLiteral("next.fld"), version);
        std::filesystem::rename(platform::FsPath(Native(next)), platform::FsPath(Native(path_)));
      } else {
        WriteInPlace(BytesOf(version));
      }
      QTest::qWait(20);
    }
    ASSERT_TRUE(WaitForTookIn());
    QTest::qWait(kQuietMs);
    EXPECT_GE(took_->count(), 1);
    EXPECT_LE(took_->count(), c.mostReloads);
    EXPECT_EQ(DocumentGroups(), QStringList{QStringLiteral("Verze 19")});
    EXPECT_EQ(EditingOf(window).StepCount(), steps + static_cast<std::size_t>(took_->count()));
  }
}

TEST_F(DiskSyncTest, AChangeWaitsWhileANameIsBeingTyped) {
  TMainForm& window = Open();
  Show();
  auto* tree = static_cast<TPageTreeView*>(Part<QTreeView>(window, "PageTree"));
  EditingOf(window).SetPosition({0, -1});
  Settle();
  ASSERT_TRUE(tree->StartEditing(tree->currentIndex()));
  ASSERT_NE(tree->NameEditor(), nullptr);
  ChangeOnDisk([](TAppDocument& d) { d.Groups.Get(1).Name = Utf8ToCp1250("Chata"); });
  QTest::qWait(kQuietMs);
  EXPECT_EQ(took_->count(), 0);
  EXPECT_NE(tree->NameEditor(), nullptr);
  // Done with the name: the change comes in.
  tree->CloseNameEditor();
  ASSERT_TRUE(WaitForTookIn());
  EXPECT_EQ(DocumentGroups(), (QStringList{QStringLiteral("Práce"), QStringLiteral("Chata")}));
}

TEST_F(DiskSyncTest, AFileThatWentIsSaidAndTheDocumentStaysModified) {
  TMainForm& window = Open();
  ASSERT_TRUE(QFile::rename(path_, Path(QStringLiteral("jinde.fld"))));
  ASSERT_TRUE(WaitForBar());
  EXPECT_EQ(Bar().Shown(), TSyncBar::TOffer::oVanished);
  EXPECT_TRUE(Bar().Message()->text().contains(QStringLiteral("už není")));
  EXPECT_TRUE(DocumentOf(window).Modified);
  EXPECT_EQ(DocumentGroups(), (QStringList{QStringLiteral("Práce"), QStringLiteral("Doma")}));
  // Save writes it again, without asking.
  Click(Command("SaveItem"));
  EXPECT_TRUE(QFile::exists(path_));
  EXPECT_TRUE(prompts_->Questions.empty());
}

TEST_F(DiskSyncTest, WithUnsavedChangesTheBarOffersAMergeAndItsOtherChoices) {
  const struct {
    const char* name;
    QPushButton* (TSyncBar::*button)() const;
    std::string plan, tasks;  // the two pages' texts afterwards
    bool modified;
  } cases[] = {
      {"Sloučit takes both", &TSyncBar::MergeButton, "Text stránky Plán a moje",
       "Text stránky Úkoly a jejich", true},
      {"Načíst verzi z disku takes theirs", &TSyncBar::TheirsButton, "Text stránky Plán",
       "Text stránky Úkoly a jejich", false},
      {"Ponechat moji keeps ours", &TSyncBar::KeepButton, "Text stránky Plán a moje",
       "Text stránky Úkoly", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm& window = Open();
    window.show();
    Type(0, 0, " a moje");
    const std::size_t steps = EditingOf(window).StepCount();
    ChangeOnDisk(
        [](TAppDocument& d) { d.Groups.Get(0).Items.Get(1).Text += Utf8ToCp1250(" a jejich"); });
    ASSERT_TRUE(WaitForBar());
    EXPECT_EQ(Bar().Shown(), TSyncBar::TOffer::oChanged);
    EXPECT_TRUE(Bar().MergeButton()->isDefault());
    // Nothing is replaced until the user chooses.
    EXPECT_EQ(PageText(0, 1), "Text stránky Úkoly");
    QTest::mouseClick((Bar().*c.button)(), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_EQ(PageText(0, 0), c.plan);
    EXPECT_EQ(PageText(0, 1), c.tasks);
    EXPECT_EQ(DocumentOf(window).Modified, c.modified);
    if (c.button == &TSyncBar::KeepButton) {
      EXPECT_EQ(EditingOf(window).StepCount(), steps);
      // Save asks as before.
      prompts_->Answers = {TPrompts::paCancel};
      Click(Command("SaveItem"));
      EXPECT_EQ(prompts_->Questions.size(), 1u);
      continue;
    }
    EXPECT_EQ(EditingOf(window).StepCount(), steps + 1);
    if (c.button == &TSyncBar::MergeButton) {
      EXPECT_TRUE(Part<QStatusBar>(window, "StatusBar")
                      ->currentMessage()
                      .contains(QStringLiteral("sloučených záznamů 1, konfliktů 0")));
      // What is on disk is in the document now: Save does not ask.
      Click(Command("SaveItem"));
      EXPECT_TRUE(prompts_->Questions.empty());
    }
    // Ours is one Ctrl+Z away.
    ASSERT_TRUE(EditingOf(window).Undo());
    EXPECT_EQ(PageText(0, 0), "Text stránky Plán a moje");
    EXPECT_EQ(PageText(0, 1), "Text stránky Úkoly");
    EXPECT_TRUE(DocumentOf(window).Modified);
  }
}

TEST_F(DiskSyncTest, WithoutItsBaseAMergeKeepsBothSidesAsAConflict) {
  TMainForm& window = Open();
  Type(0, 0, " a moje");
  // The journal's copy of the document done first: Windows removes no name
  // of a file another thread is reading.
  if (TDocumentJournal* journal = TMainFormProbe::Journal(window)) journal->Flush();
  // The base went (another program wrote the document in place, say).
  ASSERT_TRUE(QDir(Path(QStringLiteral(".state/merge-bases"))).removeRecursively());
  ChangeOnDisk([](TAppDocument& d) { d.Groups.Get(0).Items.Get(0).Text += " a jejich"; });
  ASSERT_TRUE(WaitForBar());
  QTest::mouseClick(Bar().MergeButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(PageText(0, 0),
            "<<<<<<< KONFLIKT: naše verze\r\nText stránky Plán a moje\r\n======= jejich verze\r\n"
            "Text stránky Plán a jejich\r\n>>>>>>> konec konfliktu\r\n");
  // What both sides hold alike is there once.
  EXPECT_EQ(PageText(0, 1), "Text stránky Úkoly");
  EXPECT_TRUE(Part<QStatusBar>(window, "StatusBar")
                  ->currentMessage()
                  .contains(QStringLiteral("konfliktů 1")));
  EXPECT_TRUE(DocumentOf(window).Modified);
}

TEST_F(DiskSyncTest, ConflictsOfAMergeAreListedAndF3WalksThem) {
  TMainForm& window = Open();
  window.show();
  Type(0, 0, " moje");
  Type(1, 0, " moje");
  ChangeOnDisk([](TAppDocument& d) {
    d.Groups.Get(0).Items.Get(0).Text += " jejich";
    d.Groups.Get(1).Items.Get(0).Text += " jejich";
  });
  ASSERT_TRUE(WaitForBar());
  QTest::mouseClick(Bar().MergeButton(), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(Part<QStatusBar>(window, "StatusBar")
                  ->currentMessage()
                  .contains(QStringLiteral("konfliktů 2")));
  EXPECT_EQ(PageText(0, 0),
            "<<<<<<< KONFLIKT: naše verze\r\nText stránky Plán moje\r\n======= jejich verze\r\n"
            "Text stránky Plán jejich\r\n>>>>>>> konec konfliktu\r\n");
  auto& panel = *static_cast<TSearchPanel*>(Part<QDockWidget>(window, "SearchDock")->widget());
  panel.Finish();
  EXPECT_EQ(panel.Results().Hits().size(), 2u);
  EditingOf(window).SetPosition({0, -1});
  Click(Command("FindNextItem"));
  EXPECT_EQ(EditingOf(window).Position(), (TPosition{0, 0}));
  Click(Command("FindNextItem"));
  EXPECT_EQ(EditingOf(window).Position(), (TPosition{1, 0}));
}

TEST_F(DiskSyncTest, AConflictCopyBesideIsOfferedAndRemovedOnlyWhenAllowed) {
  for (const TPrompts::TAnswer answer : {TPrompts::paYes, TPrompts::paNo}) {
    SCOPED_TRACE(answer == TPrompts::paYes ? "removed" : "kept");
    TMainForm& window = Open();
    const QString copy = Path(QStringLiteral("poznámky.sync-conflict-20270103-101500-ABCDEF1.fld"));
    QFile::remove(copy);
    TAppDocument other;
    other.SetFileName(Native(path_));
    other.Load();
    other.Groups.Get(1).Items.Get(0).Text += Utf8ToCp1250(" z druhého stroje");
    other.SetFileName(Native(copy));
    other.Save();
    ASSERT_TRUE(WaitForBar());
    EXPECT_EQ(Bar().Shown(), TSyncBar::TOffer::oConflictCopy);
    prompts_->Answers = {answer};
    QTest::mouseClick(Bar().MergeButton(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(PageText(1, 0), "Text stránky Nákup z druhého stroje");
    EXPECT_TRUE(DocumentOf(window).Modified);
    ASSERT_EQ(prompts_->Questions.size(), 1u);
    EXPECT_EQ(prompts_->Questions[0].Default, TPrompts::paNo) << "Enter keeps the copy";
    EXPECT_EQ(QFile::exists(copy), answer != TPrompts::paYes);
    // Offered once.
    QTest::qWait(kQuietMs / 2);
    EXPECT_TRUE(Bar().isHidden());
  }
}

TEST_F(DiskSyncTest, ConflictCopiesAreOfferedOneAtATimeAndOnce) {
  Open();
  const QStringList copies = {QStringLiteral("poznámky (conflicted copy 2027-01-03 101500).fld"),
                              QStringLiteral("poznámky.sync-conflict-20270103-101500-ABCDEF1.fld")};
  for (const QString& copy : copies) ASSERT_TRUE(QFile::copy(path_, Path(copy)));
  for (const QString& copy : copies) {
    SCOPED_TRACE(copy.toStdString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Bar().isHidden() && Bar().Message()->text().contains(copy); }, kNoticeMs));
    EXPECT_EQ(Bar().CloseButton()->text(), QStringLiteral("Ignorovat"));
    QTest::mouseClick(Bar().CloseButton(), Qt::LeftButton);
  }
  QTest::qWait(kQuietMs);
  EXPECT_TRUE(Bar().isHidden());
  EXPECT_TRUE(prompts_->Questions.empty());
  for (const QString& copy : copies) EXPECT_TRUE(QFile::exists(Path(copy)));
}

}  // namespace
}  // namespace folion::testing
