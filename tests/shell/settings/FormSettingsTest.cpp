#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMainWindow>
#include <QToolBar>
#include <functional>

#include "FormSettings.h"
#include "SettingsStore.h"

namespace folion {
namespace {

using testing::TSettingsStore;

// What the user sees of a font, in the stored vocabulary.
std::string Describe(const QFont& f) {
  // An unset pitch and an explicitly variable one both give false from fixedPitch(), so the
  // resolve mask has to tell them apart. Without it fpDefault could not be distinguished from
  // fpVariable.
  QString pitch = QStringLiteral("fpDefault");
  if (f.resolveMask() & QFont::FixedPitchResolved) {
    pitch = f.fixedPitch() ? QStringLiteral("fpFixed") : QStringLiteral("fpVariable");
  }
  // The font made by Changed comes out as "DejaVu Sans Mono 12pt b1 i1 u0 s0 fpFixed", the one
  // from Design as "Tahoma 8pt b0 i0 u0 s0 fpDefault".
  return QStringLiteral("%1 %2pt b%3 i%4 u%5 s%6 %7")
      .arg(f.family())
      .arg(f.pointSizeF())
      .arg(f.bold())
      .arg(f.italic())
      .arg(f.underline())
      .arg(f.strikeOut())
      .arg(pitch)
      .toStdString();
}

void ExpectSame(const TPersistedProperties& expected, const TPersistedProperties& actual) {
  EXPECT_EQ(expected.OpenDlgInitialDir, actual.OpenDlgInitialDir);
  EXPECT_EQ(expected.SaveDlgInitialDir, actual.SaveDlgInitialDir);
  EXPECT_EQ(expected.PageTreeWidth, actual.PageTreeWidth);
  EXPECT_EQ(expected.OpenDlgFilterIndex, actual.OpenDlgFilterIndex);
  EXPECT_EQ(expected.SaveDlgFilterIndex, actual.SaveDlgFilterIndex);
  EXPECT_EQ(expected.CheckOnAppStart, actual.CheckOnAppStart);
  EXPECT_EQ(expected.PageTextCharset, actual.PageTextCharset);
  EXPECT_EQ(expected.PageTextColor, actual.PageTextColor);
  EXPECT_EQ(Describe(expected.PageTextFont), Describe(actual.PageTextFont));
  EXPECT_EQ(expected.VersionsPerDocumentMB, actual.VersionsPerDocumentMB);
  EXPECT_EQ(expected.VersionsTotalMB, actual.VersionsTotalMB);
  EXPECT_EQ(expected.VersionsFreeMarginMB, actual.VersionsFreeMarginMB);
}

// The pitch is deliberately not touched, because even setFixedPitch(false) would mark it as set
// and turn fpDefault into fpVariable.
QFont MakeFont(const char* family, int points, bool bold = false, bool italic = false) {
  QFont f(QString::fromUtf8(family), points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// The window's design values; folders given, so a skipped one shows.
TPersistedProperties Design() {
  // Members not assigned here keep the struct's own defaults. The encoding test below relies on
  // them: tree width 160, open filter index 1, CheckOnAppStart true and a colour that is stored as
  // clWindowText.
  TPersistedProperties p;
  p.OpenDlgInitialDir = QStringLiteral("/design/open");
  p.SaveDlgInitialDir = QStringLiteral("/design/save");
  p.PageTextFont = MakeFont("Tahoma", 8);
  return p;
}

// A set where every value differs from the design.
TPersistedProperties Changed() {
  TPersistedProperties p;
  p.OpenDlgInitialDir = QStringLiteral("/home/jana/Poznámky, staré");
  p.SaveDlgInitialDir = QStringLiteral("/home/jana/Uložené");
  p.PageTreeWidth = 251;
  p.OpenDlgFilterIndex = 2;
  p.SaveDlgFilterIndex = 3;
  p.CheckOnAppStart = false;
  p.PageTextCharset = 238;
  p.PageTextColor = QColor(0x12, 0x34, 0x56);
  p.PageTextFont = MakeFont("DejaVu Sans Mono", 12, true, true);
  p.PageTextFont.setFixedPitch(true);
  p.VersionsPerDocumentMB = 300;
  p.VersionsTotalMB = 1000;
  p.VersionsFreeMarginMB = 0;
  return p;
}

class FormSettingsTest : public ::testing::Test {
 protected:
  // Fixes the resolution at 96, so stored font heights do not depend on the screen the tests run
  // on. Calling it once to write and again to read gives two separate objects, so nothing can pass
  // through a member kept in memory.
  TFormSettings MakeSettings() const {
    TFormSettings settings;
    settings.SetPixelsPerInch(96);
    return settings;
  }
  // GoogleTest builds a new fixture for each test, so the store lives for one test and is shared
  // by the rows of its table.
  TSettingsStore store_;
};

TEST_F(FormSettingsTest, PropertiesSurviveARestart) {
  struct Row {
    const char* Name;
    std::function<TPersistedProperties()> Make;
  };
  // The rows overwrite each other in the same store without a cleanup between them, so a row also
  // proves that its values replace those of the row before.
  const Row rows[] = {
      {"design values", Design},
      {"every value changed", Changed},
      {"underline and strike-out, variable pitch",
       [] {
         TPersistedProperties p = Design();
         p.PageTextFont = MakeFont("DejaVu Serif", 14);
         p.PageTextFont.setUnderline(true);
         p.PageTextFont.setStrikeOut(true);
         // Looks redundant but is not: the call marks the pitch as set, which makes this the
         // fpVariable case instead of fpDefault.
         p.PageTextFont.setFixedPitch(false);
         return p;
       }},
      {"black text, empty folders",
       [] {
         TPersistedProperties p = Changed();
         // A set black must stay distinct from the unset colour, which is stored as a system
         // colour and comes back as an invalid QColor.
         p.PageTextColor = Qt::black;
         // Empty folders have to be restored as empty over the non-empty ones from Design.
         // Treating an empty text as missing would leave "/design/open" in place.
         p.OpenDlgInitialDir.clear();
         p.SaveDlgInitialDir.clear();
         p.CheckOnAppStart = true;
         return p;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const TPersistedProperties written = row.Make();
    MakeSettings().WriteProperties(written);
    store_.Restart();

    // Start from values unlike both, so nothing passes by staying put.
    TPersistedProperties restored = row.Name == std::string("design values") ? Changed() : Design();
    MakeSettings().RestoreProperties(restored);
    ExpectSame(written, restored);
  }
}

TEST_F(FormSettingsTest, StoresTheValuesInTheirOwnEncodings) {
  TPersistedProperties p = Design();
  p.PageTextCharset = 238;
  p.PageTextFont.setBold(true);
  p.PageTextFont.setItalic(true);
  MakeSettings().WriteProperties(p);
  store_.Restart();

  EXPECT_TRUE(store_.Exists());
  // A QSettings of its own shows the raw stored text, which a round trip cannot check: a wrong
  // encoding used in both directions would still read back correctly.
  QSettings s = TSettingsStore::Open();
  s.beginGroup(QStringLiteral("1.10/MainForm"));
  // The height is the negative pixel size: 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67,
  // rounded to 11 and stored as -11. The colour -2147483640 is 0x80000008 read as a signed 32-bit
  // number.
  const std::pair<const char*, const char*> expected[] = {
      {"PageTree/Width", "160"},
      {"OpenDlg/FilterIndex", "1"},
      {"FileAssociations/CheckOnAppStart", "True"},
      {"PageText/Font/Charset", "238"},
      {"PageText/Font/Color", "-2147483640"},  // clWindowText
      {"PageText/Font/Height", "-11"},
      {"PageText/Font/Name", "Tahoma"},
      {"PageText/Font/Pitch", "fpDefault"},
      {"PageText/Font/Size", "8"},
      {"PageText/Font/Style", "[fsBold,fsItalic]"},
  };
  for (const auto& [key, value] : expected) {
    // Compares as text, so the exact spelling counts, such as "True" with a capital letter or a
    // style set without spaces.
    EXPECT_EQ(s.value(QString::fromLatin1(key)).toString().toStdString(), value) << key;
  }
}

TEST_F(FormSettingsTest, FontHeightFollowsTheScreenResolution) {
  struct Row {
    int Points;
    int PixelsPerInch;
    int Height;
  };
  // Heights are points * pixels per inch / 72, rounded and negated: 10 at 96 gives 13.33 and so
  // -13, 10 at 120 gives 16.67 and so -17, while 12 at 96 and 9 at 144 come out even.
  const Row rows[] = {{8, 96, -11}, {10, 96, -13}, {12, 96, -16}, {10, 120, -17}, {9, 144, -18}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.Points << "pt at " << row.PixelsPerInch << " dpi");
    // MakeSettings would pin the resolution to 96, so this test builds its own object. The same
    // object restores below, because a height can only be turned back into points with the
    // resolution it was written for.
    TFormSettings settings;
    settings.SetPixelsPerInch(row.PixelsPerInch);
    TPersistedProperties p = Design();
    p.PageTextFont.setPointSize(row.Points);
    settings.WriteProperties(p);
    store_.Restart();
    EXPECT_EQ(
        TSettingsStore::Open().value(QStringLiteral("1.10/MainForm/PageText/Font/Height")).toInt(),
        row.Height);

    // Without a Size the Height alone gives the size back.
    TSettingsStore::Open().remove(QStringLiteral("1.10/MainForm/PageText/Font/Size"));
    store_.Restart();
    TPersistedProperties restored = Design();
    // No row uses 30 points, so a size that was not derived from the height is caught.
    restored.PageTextFont.setPointSize(30);
    settings.RestoreProperties(restored);
    // Rounding to whole pixels loses a fraction of a point: -11 at 96 gives 11 * 72 / 96 = 8.25
    // instead of 8. The tolerance covers that.
    EXPECT_NEAR(restored.PageTextFont.pointSizeF(), row.Points, 0.5);
  }
}

TEST_F(FormSettingsTest, ReadsColoursAsStored) {
  struct Row {
    const char* Name;
    const char* Stored;
    QColor Expected;
  };
  // Red sits in the lowest byte, so 255 is red and 16711680, which is 0xFF0000, is blue. The two
  // symbolic colours have no RGB value of their own and must come back as an invalid QColor.
  const Row rows[] = {
      {"red", "255", QColor(255, 0, 0)},
      {"blue", "16711680", QColor(0, 0, 255)},
      {"0x00BBGGRR", "5649426", QColor(0x12, 0x34, 0x56)},
      {"clWindowText", "-2147483640", QColor()},
      {"clDefault", "536870912", QColor()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The temporary QSettings is destroyed at the end of the statement, which flushes the value
    // before the restart.
    TSettingsStore::Open().setValue(QStringLiteral("1.10/MainForm/PageText/Font/Color"),
                                    QString::fromLatin1(row.Stored));
    store_.Restart();
    TPersistedProperties p = Design();
    // Green is no row's result, so an invalid QColor at the end means the colour was actively
    // reset, not merely skipped.
    p.PageTextColor = Qt::green;
    MakeSettings().RestoreProperties(p);
    EXPECT_EQ(p.PageTextColor, row.Expected);
  }
}

TEST_F(FormSettingsTest, SkipsAnUnreadableValueAndRestoresTheOthers) {
  using Fix =
      std::function<void(TPersistedProperties & expected, const TPersistedProperties& design)>;
  struct Row {
    const char* Name;
    std::vector<std::pair<const char*, QVariant>> Stored;
    Fix KeepsDesign;
  };
  const Row rows[] = {
      {"tree width not a number",
       {{"PageTree/Width", QStringLiteral("wide")}},
       [](auto& e, auto& d) { e.PageTreeWidth = d.PageTreeWidth; }},
      {"filter index empty",
       {{"OpenDlg/FilterIndex", QString()}},
       [](auto& e, auto& d) { e.OpenDlgFilterIndex = d.OpenDlgFilterIndex; }},
      {"filter index beyond 32 bits",
       {{"SaveDlg/FilterIndex", QStringLiteral("4294967296")}},
       [](auto& e, auto& d) { e.SaveDlgFilterIndex = d.SaveDlgFilterIndex; }},
      {"Boolean neither True nor False",
       {{"FileAssociations/CheckOnAppStart", QStringLiteral("yes")}},
       [](auto& e, auto& d) { e.CheckOnAppStart = d.CheckOnAppStart; }},
      {"folder stored as a list",
       {{"OpenDlg/InitialDir", QStringList{QStringLiteral("/a"), QStringLiteral("/b")}}},
       [](auto& e, auto& d) { e.OpenDlgInitialDir = d.OpenDlgInitialDir; }},
      {"charset out of range",
       {{"PageText/Font/Charset", QStringLiteral("300")}},
       [](auto& e, auto& d) { e.PageTextCharset = d.PageTextCharset; }},
      {"system colour without a counterpart",
       {{"PageText/Font/Color", QStringLiteral("-2147483633")}},  // clBtnFace
       [](auto& e, auto& d) { e.PageTextColor = d.PageTextColor; }},
      {"unknown pitch",
       {{"PageText/Font/Pitch", QStringLiteral("fpWide")}},
       [](auto& e, auto& d) {
         // Not knowing the pitch leaves the design's, which sets none.
         QFont f = e.PageTextFont;
         f.setFixedPitch(d.PageTextFont.fixedPitch());
         f.setResolveMask(f.resolveMask() & ~uint(QFont::FixedPitchResolved));
         e.PageTextFont = f;
       }},
      {"style with an unknown member",
       {{"PageText/Font/Style", QStringLiteral("[fsBold,fsShadow]")}},
       [](auto& e, auto& d) {
         e.PageTextFont.setBold(d.PageTextFont.bold());
         e.PageTextFont.setItalic(d.PageTextFont.italic());
       }},
      {"style without brackets",
       {{"PageText/Font/Style", QStringLiteral("fsBold")}},
       [](auto& e, auto& d) {
         e.PageTextFont.setBold(d.PageTextFont.bold());
         e.PageTextFont.setItalic(d.PageTextFont.italic());
       }},
      {"empty font name",
       {{"PageText/Font/Name", QString()}},
       [](auto& e, auto& d) { e.PageTextFont.setFamily(d.PageTextFont.family()); }},
      {"size unreadable: the height still gives it",
       {{"PageText/Font/Size", QStringLiteral("big")}},
       [](auto&, auto&) {}},
      {"a budget of no versions",
       {{"Versions/PerDocumentMB", QStringLiteral("0")},
        {"Versions/TotalMB", QStringLiteral("-5")}},
       [](auto& e, auto& d) {
         e.VersionsPerDocumentMB = d.VersionsPerDocumentMB;
         e.VersionsTotalMB = d.VersionsTotalMB;
       }},
      {"a margin below nothing",
       {{"Versions/FreeMarginMB", QStringLiteral("-1")}},
       [](auto& e, auto& d) { e.VersionsFreeMarginMB = d.VersionsFreeMarginMB; }},
      {"size and height unreadable",
       {{"PageText/Font/Size", QStringLiteral("0")}, {"PageText/Font/Height", QStringLiteral("x")}},
       [](auto& e, auto& d) { e.PageTextFont.setPointSizeF(d.PageTextFont.pointSizeF()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const TPersistedProperties design = Design();
    MakeSettings().WriteProperties(Changed());
    {
      QSettings s = TSettingsStore::Open();
      s.beginGroup(QStringLiteral("1.10/MainForm"));
      for (const auto& [key, value] : row.Stored) s.setValue(QString::fromLatin1(key), value);
    }
    store_.Restart();

    TPersistedProperties restored = design;
    MakeSettings().RestoreProperties(restored);
    TPersistedProperties expected = Changed();
    row.KeepsDesign(expected, design);
    ExpectSame(expected, restored);
  }
}

TEST_F(FormSettingsTest, FirstStartRestoresNothing) {
  TFormSettings settings = MakeSettings();
  // The changed values stand in for whatever the caller holds; with an empty store they must come
  // through Restore untouched.
  TPersistedProperties p = Changed();
  QWidget window;
  window.setGeometry(40, 50, 300, 200);
  // The recent files are the exception to keeping what is there: Restore replaces the list with
  // the stored one, here an empty one, so this entry must vanish.
  QStringList recent{QStringLiteral("/left/over.fld")};
  settings.Restore(p, window, recent);
  ExpectSame(Changed(), p);
  EXPECT_EQ(window.geometry(), QRect(40, 50, 300, 200));
  EXPECT_EQ(window.windowState(), Qt::WindowNoState);
  EXPECT_TRUE(recent.isEmpty());
}

TEST_F(FormSettingsTest, ANewVersionStartsFresh) {
  MakeSettings().WriteProperties(Changed());
  {
    // What the same user's earlier version left.
    QSettings s = TSettingsStore::Open();
    // Neither 333 nor 444 equals the 251 that Changed writes, so reading from another version's
    // group, or from one without a version, gives a visibly wrong width.
    s.setValue(QStringLiteral("1.09/MainForm/PageTree/Width"), 333);
    s.setValue(QStringLiteral("MainForm/PageTree/Width"), 444);
  }
  store_.Restart();
  TPersistedProperties p = Design();
  MakeSettings().RestoreProperties(p);
  EXPECT_EQ(p.PageTreeWidth, Changed().PageTreeWidth);
  // Checks the stored number as well, since restoring must not copy an older width into the
  // current group.
  EXPECT_EQ(TSettingsStore::Open().value(QStringLiteral("1.10/MainForm/PageTree/Width")).toInt(),
            Changed().PageTreeWidth);
}

TEST_F(FormSettingsTest, RecentFilesSurviveARestart) {
  QStringList ten;
  for (int i = 1; i <= 10; ++i) ten << QStringLiteral("/home/jana/dokument %1.fld").arg(i);
  struct Row {
    const char* Name;
    QStringList Written;
    QStringList Read;
  };
  // The one-entry rows matter because QSettings can store a one-element list as plain text, and a
  // comma in it must not split the path in two. That row also follows one with two entries, whose
  // second path must not remain. Of ten paths the last, "dokument 10", is dropped.
  const Row rows[] = {
      {"none", {}, {}},
      {"one", {QStringLiteral("/home/jana/plán.fld")}, {QStringLiteral("/home/jana/plán.fld")}},
      {"commas, quotes and spaces",
       {QStringLiteral("/a, b/c.fld"), QStringLiteral("/x/\"y\" z.tsd")},
       {QStringLiteral("/a, b/c.fld"), QStringLiteral("/x/\"y\" z.tsd")}},
      {"one with a comma", {QStringLiteral("/a,b.fld")}, {QStringLiteral("/a,b.fld")}},
      {"ten keep the first nine", ten, ten.mid(0, 9)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    MakeSettings().WriteRecentFiles(row.Written);
    store_.Restart();
    EXPECT_EQ(MakeSettings().ReadRecentFiles(), row.Read);
  }
}

TEST_F(FormSettingsTest, ToolbarLayoutSurvivesARestart) {
  // Only the floating rows carry a rectangle; a docked layout must read back with an empty one to
  // compare equal.
  const TToolbarLayout rows[] = {
      {true, tdTop, {}},
      {true, tdLeft, {}},
      {true, tdRight, {}},
      {false, tdBottom, {}},
      {true, tdFloating, QRect(300, 200, 365, 40)},
      {false, tdFloating, QRect(10, 20, 120, 90)},
  };
  for (const TToolbarLayout& written : rows) {
    SCOPED_TRACE(::testing::Message() << written.Visible << " " << written.Dock);
    MakeSettings().WriteToolbarLayout(written);
    store_.Restart();
    // Starts with the opposite visibility, another dock and no rectangle, so all that is expected
    // has to come from the store.
    TToolbarLayout read{!written.Visible, written.Dock == tdTop ? tdRight : tdTop, {}};
    MakeSettings().ReadToolbarLayout(read);
    EXPECT_EQ(read, written);
  }
}

TEST_F(FormSettingsTest, ToolbarLayoutKeepsWhatCannotBeRead) {
  struct Row {
    const char* Name;
    std::vector<std::pair<const char*, QString>> Stored;
    TToolbarLayout Expected;  // read onto {visible, top}
  };
  // Visibility and dock are judged separately, so one unreadable value does not spoil the other.
  // Floating needs a complete, non-empty rectangle; failing that the dock stays at the top, while
  // a readable Visible still applies.
  const Row rows[] = {
      {"nothing stored", {}, {true, tdTop, {}}},
      {"a dock the window does not have",
       {{"DockedTo", QStringLiteral("MiddleDock")}},
       {true, tdTop, {}}},
      {"visibility unreadable, dock read",
       {{"Visible", QStringLiteral("maybe")}, {"DockedTo", QStringLiteral("LeftDock")}},
       {true, tdLeft, {}}},
      {"floating without its rectangle",
       {{"Visible", QStringLiteral("False")},
        {"DockedTo", QString()},
        {"FloatLeft", QStringLiteral("5")}},
       {false, tdTop, {}}},
      {"floating with an empty rectangle",
       {{"DockedTo", QString()},
        {"FloatLeft", QStringLiteral("5")},
        {"FloatTop", QStringLiteral("5")},
        {"FloatWidth", QStringLiteral("0")},
        {"FloatHeight", QStringLiteral("30")}},
       {true, tdTop, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      QSettings s = TSettingsStore::Open();
      // Without the removal, keys of the previous row would remain, and the row lacking a
      // rectangle might find one.
      s.remove(QStringLiteral("1.10/StandardBar"));
      s.beginGroup(QStringLiteral("1.10/StandardBar"));
      for (const auto& [key, value] : row.Stored) s.setValue(QString::fromLatin1(key), value);
    }
    store_.Restart();
    // The defaults must be visible and docked at the top, because the expected values build on
    // them.
    TToolbarLayout read;
    MakeSettings().ReadToolbarLayout(read);
    EXPECT_EQ(read, row.Expected);
  }
}

TEST_F(FormSettingsTest, ToolbarOfAMainWindowSurvivesARestart) {
  struct Row {
    const char* Name;
    // Runs on a shown window whose toolbar is already docked at the top, so a row describes only
    // the change from there.
    std::function<void(QMainWindow&, QToolBar&)> Arrange;
    Qt::ToolBarArea Area;
    bool Hidden;
    bool Floating;
  };
  const Row rows[] = {
      {"docked at the left",
       [](QMainWindow& w, QToolBar& t) { w.addToolBar(Qt::LeftToolBarArea, &t); },
       Qt::LeftToolBarArea, false, false},
      {"docked at the bottom, hidden",
       [](QMainWindow& w, QToolBar& t) {
         w.addToolBar(Qt::BottomToolBarArea, &t);
         t.hide();
       },
       Qt::BottomToolBarArea, true, false},
      {"floating",
       [](QMainWindow& w, QToolBar& t) {
         TFormSettings::ApplyToolbarLayout(w, t, {true, tdFloating, QRect(120, 140, 200, 30)});
       },
       Qt::TopToolBarArea, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      QMainWindow window;
      // The window is the parent and deletes the toolbar, so the plain new needs no matching
      // delete.
      auto* bar = new QToolBar(QStringLiteral("Standartní"), &window);
      window.addToolBar(Qt::TopToolBarArea, bar);
      window.show();
      row.Arrange(window, *bar);
      // The layout is saved while the window is destroyed, after it closed.
      window.close();
      // With the window closed, isVisible() is false for the toolbar in all rows. Only isHidden()
      // still tells a toolbar hidden on purpose from one that merely went away with its window.
      MakeSettings().WriteToolbar(window, *bar);
    }
    store_.Restart();

    QMainWindow window;
    auto* bar = new QToolBar(QStringLiteral("Standartní"), &window);
    window.addToolBar(Qt::TopToolBarArea, bar);
    // Restores before show(), so the toolbar appears in its final place at once.
    MakeSettings().RestoreToolbar(window, *bar);
    window.show();
    EXPECT_EQ(bar->isHidden(), row.Hidden);
    EXPECT_EQ(bar->isFloating(), row.Floating);
    if (row.Floating) {
      // Only the position is checked, not the size; the dock area is left to the other branch.
      EXPECT_EQ(bar->geometry().topLeft(), QPoint(120, 140));
    } else {
      EXPECT_EQ(window.toolBarArea(bar), row.Area);
    }
  }
}

TEST_F(FormSettingsTest, RestoringAToolbarBeforeTheWindowShows) {
  struct Row {
    const char* Name;
    std::vector<std::pair<const char*, QString>> Stored;
    Qt::ToolBarArea Area;
    bool Hidden;
    bool Floating;
  };
  // A floating toolbar still belongs to the area it was added to, hence the top area in the last
  // row. The dock unknown to the window leaves the toolbar where addToolBar put it.
  const Row rows[] = {
      {"nothing stored", {}, Qt::TopToolBarArea, false, false},
      {"only a dock",
       {{"DockedTo", QStringLiteral("RightDock")}},
       Qt::RightToolBarArea,
       false,
       false},
      {"only hidden", {{"Visible", QStringLiteral("False")}}, Qt::TopToolBarArea, true, false},
      {"a dock the window does not have",
       {{"DockedTo", QStringLiteral("Nowhere")}},
       Qt::TopToolBarArea,
       false,
       false},
      {"floating",
       {{"DockedTo", QString()},
        {"FloatLeft", QStringLiteral("50")},
        {"FloatTop", QStringLiteral("60")},
        {"FloatWidth", QStringLiteral("200")},
        {"FloatHeight", QStringLiteral("30")}},
       Qt::TopToolBarArea,
       false,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      QSettings s = TSettingsStore::Open();
      s.remove(QStringLiteral("1.10/StandardBar"));
      s.beginGroup(QStringLiteral("1.10/StandardBar"));
      for (const auto& [key, value] : row.Stored) s.setValue(QString::fromLatin1(key), value);
    }
    store_.Restart();
    QMainWindow window;
    auto* bar = new QToolBar(QStringLiteral("Standartní"), &window);
    window.addToolBar(Qt::TopToolBarArea, bar);
    std::vector<bool> announced;
    // Connected before the restore, so the signals it causes are recorded.
    QObject::connect(bar, &QToolBar::topLevelChanged, [&](bool top) { announced.push_back(top); });
    MakeSettings().RestoreToolbar(window, *bar);
    window.show();
    EXPECT_EQ(bar->isHidden(), row.Hidden);
    EXPECT_EQ(bar->isFloating(), row.Floating);
    EXPECT_EQ(window.toolBarArea(bar), row.Area);
    // Listeners must hear of floating exactly once, and nothing at all when the toolbar stays
    // docked, even if it moves to another area.
    EXPECT_EQ(announced, row.Floating ? std::vector<bool>{true} : std::vector<bool>{});
  }
}

TEST_F(FormSettingsTest, AFloatingToolbarDocksAgain) {
  QMainWindow window;
  auto* bar = new QToolBar(QStringLiteral("Standartní"), &window);
  window.addToolBar(Qt::TopToolBarArea, bar);
  window.show();
  std::vector<bool> announced;
  QObject::connect(bar, &QToolBar::topLevelChanged, [&](bool top) { announced.push_back(top); });
  TFormSettings::ApplyToolbarLayout(window, *bar, {true, tdFloating, QRect(30, 40, 200, 30)});
  // If the toolbar never floated, docking it again would prove nothing, so the test stops here.
  ASSERT_TRUE(bar->isFloating());
  TFormSettings::ApplyToolbarLayout(window, *bar, {true, tdLeft, {}});
  EXPECT_FALSE(bar->isFloating());
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(window.toolBarArea(bar), Qt::LeftToolBarArea);
  // One signal for each real change, in order; a repeated or missing one would leave listeners
  // with the wrong state.
  EXPECT_EQ(announced, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace folion
