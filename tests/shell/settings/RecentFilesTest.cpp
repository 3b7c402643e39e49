#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include "FormSettings.h"
#include "RecentDocuments.h"
#include "RecentFiles.h"
#include "SettingsStore.h"

namespace folion {
namespace {

// Counts what goes to the system's list, and what the menu showed then.
class TCountingRecentDocuments final : public TRecentDocuments {
 public:
  std::function<QStringList()> Snapshot;
  QStringList Added;
  std::vector<QStringList> ListSeen;

  void AddDocument(const QString& path) override {
    Added << path;
    if (Snapshot) ListSeen.push_back(Snapshot());
  }
};

class RecentFilesTest : public ::testing::Test {
 protected:
  RecentFilesTest() : item_(QStringLiteral("&Poslední soubory"), &window_) {
    fileMenu_ = new QMenu(&window_);
    fileMenu_->addAction(&item_);
  }

  // Creates an empty file of that name in the temporary folder; its path
  // in the system's form, as the file commands give it.
  QString File(const QString& name) {
    const QString path = Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    return path;
  }
  QString Path(const QString& name) const { return QDir::toNativeSeparators(dir_.filePath(name)); }

  QStringList Captions() const {
    QStringList captions;
    if (QMenu* menu = item_.menu<QMenu*>()) {
      for (const QAction* a : menu->actions()) captions << a->text();
    }
    return captions;
  }

  QTemporaryDir dir_;
  QWidget window_;
  QMenu* fileMenu_;
  QAction item_;
  TCountingRecentDocuments documents_;
};

TEST_F(RecentFilesTest, AnEmptyListLeavesAPlainItem) {
  TRecentFiles recent(item_, documents_, window_);
  EXPECT_EQ(item_.menu<QMenu*>(), nullptr);
  EXPECT_TRUE(item_.isEnabled());

  // Once every entry's file has gone, the item is plain again.
  const QString gone = File(QStringLiteral("gone.fld"));
  recent.AddRecentFile(gone);
  ASSERT_NE(item_.menu<QMenu*>(), nullptr);
  QFile::remove(gone);
  recent.Rebuild();
  EXPECT_EQ(item_.menu<QMenu*>(), nullptr);
  EXPECT_TRUE(recent.Files().isEmpty());
}

TEST_F(RecentFilesTest, TenFilesShowTheLastNineNewestFirst) {
  TRecentFiles recent(item_, documents_, window_);
  QStringList opened;
  for (int i = 1; i <= 10; ++i) {
    opened << File(QStringLiteral("soubor %1.fld").arg(i));
    recent.AddRecentFile(opened.back());
  }
  QStringList expected;
  for (int k = 1; k <= 9; ++k) {
    expected << QStringLiteral("&%1 %2").arg(k).arg(opened[10 - k]);
  }
  EXPECT_EQ(Captions(), expected);
  EXPECT_EQ(documents_.Added, opened);
}

TEST_F(RecentFilesTest, AddingAPathAgain) {
  struct Row {
    const char* Name;
    QStringList Before;  // file names, newest first
    QString Added;
    QStringList After;
  };
  const Row rows[] = {
      {"other letter case moves it up, spelled as now",
       {QStringLiteral("a.fld"), QStringLiteral("plan.fld"), QStringLiteral("b.fld")},
       QStringLiteral("PLAN.fld"),
       {QStringLiteral("PLAN.fld"), QStringLiteral("a.fld"), QStringLiteral("b.fld")}},
      {"the newest again stays alone at the top",
       {QStringLiteral("a.fld"), QStringLiteral("b.fld")},
       QStringLiteral("a.fld"),
       {QStringLiteral("a.fld"), QStringLiteral("b.fld")}},
      {"the oldest moves to the top",
       {QStringLiteral("a.fld"), QStringLiteral("b.fld"), QStringLiteral("c.fld")},
       QStringLiteral("c.fld"),
       {QStringLiteral("c.fld"), QStringLiteral("a.fld"), QStringLiteral("b.fld")}},
      {"Czech letters compared without case",
       {QStringLiteral("Žluťoučký.fld"), QStringLiteral("x.fld")},
       QStringLiteral("žLUŤOUČKÝ.fld"),
       {QStringLiteral("žLUŤOUČKÝ.fld"), QStringLiteral("x.fld")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The file system here tells letter cases apart; every spelling exists.
    QStringList before;
    for (const QString& name : row.Before) before << File(name);
    TRecentFiles recent(item_, documents_, window_);
    recent.SetFiles(before);
    recent.AddRecentFile(File(row.Added));
    QStringList after;
    for (const QString& name : row.After) after << Path(name);
    EXPECT_EQ(recent.Files(), after);
    EXPECT_EQ(Captions().size(), after.size());
  }
}

TEST_F(RecentFilesTest, TheSystemListHearsFirstAndMissingFilesAreDropped) {
  TRecentFiles recent(item_, documents_, window_);
  documents_.Snapshot = [&] { return recent.Files(); };
  const QString kept = File(QStringLiteral("kept.fld"));
  const QString deleted = File(QStringLiteral("deleted.fld"));
  recent.SetFiles({deleted, kept});
  QFile::remove(deleted);
  const QString missing = Path(QStringLiteral("never-was.fld"));

  recent.AddRecentFile(missing);
  ASSERT_EQ(documents_.ListSeen.size(), 1u);
  // Told before the list changed, and told even of a path that is not there.
  EXPECT_EQ(documents_.ListSeen[0], (QStringList{deleted, kept}));
  EXPECT_EQ(documents_.Added, QStringList{missing});
  EXPECT_EQ(recent.Files(), QStringList{kept});
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("&1 ") + kept});
}

TEST_F(RecentFilesTest, RestoredListIsValidatedAndEntriesBelowMoveUp) {
  QStringList restored;
  for (const char* name : {"1.fld", "2.fld", "3.fld", "4.fld"}) {
    restored << File(QString::fromLatin1(name));
  }
  restored << restored[0].toUpper();  // a repeat in another spelling
  QFile::remove(restored[1]);
  TRecentFiles recent(item_, documents_, window_);
  recent.SetFiles(restored);
  EXPECT_EQ(Captions(),
            (QStringList{QStringLiteral("&1 ") + restored[0], QStringLiteral("&2 ") + restored[2],
                         QStringLiteral("&3 ") + restored[3]}));
  EXPECT_TRUE(documents_.Added.isEmpty());
}

TEST_F(RecentFilesTest, CaptionsShowThePathAsItIs) {
  struct Row {
    const char* Name;
    QString FileName;
    QString Shown;  // after "&1 " and the folder
  };
  const Row rows[] = {
      {"plain", QStringLiteral("plán.fld"), QStringLiteral("plán.fld")},
      {"ampersand doubled so it shows", QStringLiteral("A&B.fld"), QStringLiteral("A&&B.fld")},
      {"percent signs untouched", QStringLiteral("%1 %2.fld"), QStringLiteral("%1 %2.fld")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TRecentFiles recent(item_, documents_, window_);
    const QString path = File(row.FileName);
    recent.SetFiles({path});
    QString folder = QDir::toNativeSeparators(dir_.path() + u'/');
    folder.replace(u'&', QStringLiteral("&&"));
    EXPECT_EQ(Captions(), QStringList{QStringLiteral("&1 ") + folder + row.Shown});
  }
}

TEST_F(RecentFilesTest, AClickGivesTheStoredPathAndPosition) {
  QStringList files;
  for (const char* name : {"první.fld", "A&B.fld", "třetí.fld"})
    files << File(QString::fromUtf8(name));
  TRecentFiles recent(item_, documents_, window_);
  recent.SetFiles(files);
  QSignalSpy spy(&recent, &TRecentFiles::MRUClick);
  const QList<QAction*> entries = item_.menu<QMenu*>()->actions();
  ASSERT_EQ(entries.size(), 3);

  for (int k : {2, 3, 1, 2}) {
    entries[k - 1]->trigger();
    ASSERT_FALSE(spy.isEmpty());
    const QList<QVariant> args = spy.takeLast();
    EXPECT_EQ(args[0].value<QAction*>(), entries[k - 1]);
    EXPECT_EQ(args[1].toString(), files[k - 1]);
    EXPECT_EQ(args[2].toInt(), k);
  }
  // A click neither reorders nor tells the system list.
  EXPECT_EQ(recent.Files(), files);
  EXPECT_TRUE(documents_.Added.isEmpty());
}

TEST_F(RecentFilesTest, AddingFromInsideAClickIsSafe) {
  const QString first = File(QStringLiteral("first.fld"));
  const QString saved = File(QStringLiteral("saved.fld"));
  TRecentFiles recent(item_, documents_, window_);
  recent.SetFiles({first});
  int clicks = 0;
  QString clicked;
  // The save question of the click may end in Save As, which adds a file
  // before the clicked one is opened.
  QObject::connect(&recent, &TRecentFiles::MRUClick, [&](QAction*, const QString& path, int) {
    ++clicks;
    recent.AddRecentFile(saved);
    clicked = path;
  });
  item_.menu<QMenu*>()->actions().front()->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clicked, first);
  EXPECT_EQ(recent.Files(), (QStringList{saved, first}));
  EXPECT_EQ(Captions(),
            (QStringList{QStringLiteral("&1 ") + saved, QStringLiteral("&2 ") + first}));
}

TEST_F(RecentFilesTest, TheListSurvivesARestartWithoutTheFilesDeletedMeanwhile) {
  testing::TSettingsStore store;
  TFormSettings settings;
  QStringList opened;
  QStringList before;
  {
    TRecentFiles recent(item_, documents_, window_);
    for (int i = 1; i <= 10; ++i) {
      opened << File(QStringLiteral("soubor %1.fld").arg(i));
      recent.AddRecentFile(opened.back());
    }
    before = Captions();
    settings.WriteRecentFiles(recent.Files());
  }
  store.Restart();
  {
    TRecentFiles recent(item_, documents_, window_);
    recent.SetFiles(settings.ReadRecentFiles());
    EXPECT_EQ(Captions(), before);
  }

  // Deleted while the program was not running: gone, the rest move up.
  QFile::remove(opened[7]);
  store.Restart();
  TRecentFiles recent(item_, documents_, window_);
  recent.SetFiles(settings.ReadRecentFiles());
  QStringList expected;
  for (int i : {10, 9, 7, 6, 5, 4, 3, 2}) expected << opened[i - 1];
  EXPECT_EQ(recent.Files(), expected);
  EXPECT_EQ(Captions().size(), 8);
  EXPECT_EQ(Captions().front(), QStringLiteral("&1 ") + opened[9]);
  EXPECT_EQ(Captions().back(), QStringLiteral("&8 ") + opened[1]);
}

}  // namespace
}  // namespace folion
