/*
 * Saves the position and state of real windows, or plants raw numbers in the "1.10/MainForm"
 * group, then restores them onto a new QWidget after a store restart. The placement tests share a
 * fixture with one store and one TFormSettings. The guard tests need neither: they count calls of
 * a callback while a window is shown, closed, refused, hidden or minimised. Together they fix
 * which bounds are stored, how bad or off-screen ones are handled, and that one showing of a
 * window leads to at most one write.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "FormSettings.h"
#include "SettingsStore.h"

namespace folion {
namespace {

using testing::TSettingsStore;

// Leaves out space reserved by the desktop, such as a task bar, so it can be smaller than the
// screen size stored as ScreenRes.
QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class PlacementTest : public ::testing::Test {
 protected:
  TSettingsStore store_;
  // No resolution is set, since these tests store no font.
  TFormSettings settings_;
};

TEST_F(PlacementTest, NormalBoundsSurviveARestart) {
  const QRect bounds(100, 80, 400, 300);
  {
    QWidget window;
    window.setGeometry(bounds);
    window.show();
    // Written while the window is still shown and alive; the scope then destroys it, so the
    // restored bounds cannot come from it.
    settings_.WritePlacement(window);
  }
  store_.Restart();
  QWidget window;
  settings_.RestorePlacement(window);
  window.show();
  EXPECT_EQ(window.geometry(), bounds);
  EXPECT_EQ(window.windowState(), Qt::WindowNoState);

  // Takes the full screen size, not the available area, giving text such as "1920x1080".
  const QSize screen = QGuiApplication::primaryScreen()->size();
  EXPECT_EQ(TSettingsStore::Open().value(QStringLiteral("1.10/MainForm/ScreenRes")).toString(),
            QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
  EXPECT_EQ(TSettingsStore::Open().value(QStringLiteral("1.10/MainForm/State")).toInt(), wsNormal);
}

TEST_F(PlacementTest, AMaximisedWindowStartsMaximisedAndRestoresItsNormalBounds) {
  const QRect bounds(60, 50, 320, 240);
  {
    QWidget window;
    window.setGeometry(bounds);
    window.show();
    window.showMaximized();
    // The window system may apply the new state only when events are handled; without this the
    // geometry could still be the normal one.
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isMaximized());
    // If both geometries were equal, the test could not tell whether the normal or the maximised
    // bounds were stored.
    ASSERT_NE(window.geometry(), bounds);
    settings_.WritePlacement(window);
  }
  store_.Restart();
  EXPECT_EQ(TSettingsStore::Open().value(QStringLiteral("1.10/MainForm/State")).toInt(),
            wsMaximized);

  QWidget window;
  settings_.RestorePlacement(window);
  window.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isMaximized());
  EXPECT_NE(window.geometry(), bounds);
  // Leaving the maximised state brings out the normal bounds, which prove that the write did not
  // save the maximised geometry.
  window.showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.geometry(), bounds);
}

TEST_F(PlacementTest, AMinimisedWindowStartsMinimised) {
  {
    QWidget window;
    window.setGeometry(70, 60, 300, 200);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    settings_.WritePlacement(window);
  }
  store_.Restart();
  QWidget window;
  settings_.RestorePlacement(window);
  // Tests the single flag, because window states can be combined.
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  window.setWindowState(Qt::WindowNoState);
  // Only the size is compared; the position of a window that started minimised is left open.
  EXPECT_EQ(window.geometry().size(), QSize(300, 200));
}

TEST_F(PlacementTest, AWindowOffThePresentScreenIsMovedOntoIt) {
  const QRect area = ScreenArea();
  struct Row {
    const char* Name;
    QRect Stored;
    QSize Size;  // expected size
  };
  // QRect::right() is the last column inside. With an area 1920 wide starting at 0 it is 1919, so
  // the third window starts at 1819 and must move left to 1620 or less to fit its 300 pixels. A
  // window that fits keeps its size; the oversized one shrinks to the area.
  const Row rows[] = {
      {"beyond the right and bottom edges",
       QRect(area.right() + 500, area.bottom() + 400, 300, 200), QSize(300, 200)},
      {"left of and above the screen", QRect(-2000, -1500, 300, 200), QSize(300, 200)},
      {"half off the right edge", QRect(area.right() - 100, 10, 300, 200), QSize(300, 200)},
      {"larger than the screen", QRect(0, 0, area.width() + 400, area.height() + 300), area.size()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      // All four numbers are overwritten in each row, so the group needs no clearing here.
      QSettings s = TSettingsStore::Open();
      s.beginGroup(QStringLiteral("1.10/MainForm"));
      s.setValue(QStringLiteral("Left"), row.Stored.left());
      s.setValue(QStringLiteral("Top"), row.Stored.top());
      s.setValue(QStringLiteral("Width"), row.Stored.width());
      s.setValue(QStringLiteral("Height"), row.Stored.height());
    }
    store_.Restart();
    QWidget window;
    settings_.RestorePlacement(window);
    EXPECT_TRUE(area.contains(window.geometry()))
        << window.geometry().x() << "," << window.geometry().y();
    EXPECT_EQ(window.geometry().size(), row.Size);
  }
}

TEST_F(PlacementTest, UnreadableParts) {
  struct Row {
    const char* Name;
    std::vector<std::pair<const char*, QString>> Stored;
    QRect Expected;  // from a window at (10, 20, 300, 200)
    Qt::WindowStates State;
  };
  // Position and size are read number by number, so an unreadable Left keeps 10 while Top and
  // Height still apply. A zero width is refused like unreadable text, and a state that is unknown
  // or not a number leaves the window normal.
  const Row rows[] = {
      {"nothing stored", {}, QRect(10, 20, 300, 200), Qt::WindowNoState},
      {"only a width",
       {{"Width", QStringLiteral("350")}},
       QRect(10, 20, 350, 200),
       Qt::WindowNoState},
      {"left unreadable, the rest read",
       {{"Left", QStringLiteral("far")},
        {"Top", QStringLiteral("40")},
        {"Height", QStringLiteral("250")}},
       QRect(10, 40, 300, 250),
       Qt::WindowNoState},
      {"zero width", {{"Width", QStringLiteral("0")}}, QRect(10, 20, 300, 200), Qt::WindowNoState},
      {"unknown state",
       {{"State", QStringLiteral("7")}},
       QRect(10, 20, 300, 200),
       Qt::WindowNoState},
      {"state as text",
       {{"State", QStringLiteral("wsMaximized")}},
       QRect(10, 20, 300, 200),
       Qt::WindowNoState},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      QSettings s = TSettingsStore::Open();
      // Several rows store only some of the keys, so values left by the previous row would
      // otherwise be read as theirs.
      s.remove(QStringLiteral("1.10/MainForm"));
      s.beginGroup(QStringLiteral("1.10/MainForm"));
      for (const auto& [key, value] : row.Stored) s.setValue(QString::fromLatin1(key), value);
    }
    store_.Restart();
    QWidget window;
    window.setGeometry(10, 20, 300, 200);
    settings_.RestorePlacement(window);
    EXPECT_EQ(window.geometry(), row.Expected);
    EXPECT_EQ(window.windowState(), row.State);
  }
}

// A window whose close can be refused, as the save question does.
class TRefusingWindow : public QWidget {
 public:
  // Runs before the close is accepted or refused, which lets a test see what had already happened
  // by then.
  std::function<void()> OnClose;
  bool Refuse = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (OnClose) OnClose();
    // An ignored close event makes close() return with the window still shown.
    if (Refuse) event->ignore();
  }
};

TEST(SettingsWriteGuardTest, WritesOncePerShowing) {
  enum TStep {
    sShow,
    sCloseRefused,
    sClose,
    sQuietCloseRefused,
    sQuietClose,
    sHide,
    sWriteNow,
    sMinimise,
    sRestore
  };
  struct Row {
    const char* Name;
    std::vector<TStep> Steps;
    int Writes;
  };
  // A close request writes even if it is then refused, and closing again in the same showing adds
  // nothing. Showing the window after a hide allows the next write: in the third row the refused
  // close writes once, the hide adds none, and the close after the new show makes it two. A quiet
  // close request does not write by itself; the hide that follows does, so a refused one leaves
  // the count at 0. WriteNow fills in if nothing was written yet, even for a window never shown.
  const Row rows[] = {
      {"close request", {sShow, sClose}, 1},
      {"refused close, then the final close", {sShow, sCloseRefused, sClose}, 1},
      {"refused close, hidden, shown and closed", {sShow, sCloseRefused, sHide, sShow, sClose}, 2},
      {"hidden without a close request", {sShow, sHide}, 1},
      {"destroyed without a close or hide", {sShow, sWriteNow}, 1},
      {"closed, then destroyed", {sShow, sClose, sWriteNow}, 1},
      {"never shown, destroyed", {sWriteNow}, 1},
      {"minimised and restored, then closed", {sShow, sMinimise, sRestore, sClose}, 1},
      {"shown twice, hidden twice", {sShow, sHide, sShow, sHide}, 2},
      {"quiet close: written at the hide", {sShow, sQuietClose}, 1},
      {"refused quiet close writes nothing", {sShow, sQuietCloseRefused}, 0},
      {"refused quiet close, then a close request", {sShow, sQuietCloseRefused, sClose}, 1},
      {"quiet close of a hidden window, then destroyed", {sShow, sHide, sQuietClose, sWriteNow}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TRefusingWindow window;
    int writes = 0;
    // Declared after the window and the counter, so it is destroyed first, while both still exist.
    TSettingsWriteGuard guard(window, [&] { ++writes; });
    for (TStep step : row.Steps) {
      switch (step) {
        case sShow:
          window.show();
          break;
        case sCloseRefused:
          window.Refuse = true;
          window.close();
          // Reset so that a later sClose or sHide in the same row is not refused as well.
          window.Refuse = false;
          break;
        case sClose:
          window.close();
          break;
        case sQuietCloseRefused: {
          // The braces end the quiet period with this step; if it lasted longer, a following
          // sClose would be silenced too.
          TSettingsWriteGuard::TQuietClose quiet(guard);
          window.Refuse = true;
          window.close();
          window.Refuse = false;
          break;
        }
        case sQuietClose: {
          TSettingsWriteGuard::TQuietClose quiet(guard);
          window.close();
          break;
        }
        case sHide:
          window.hide();
          break;
        case sWriteNow:
          guard.WriteNow();
          break;
        case sMinimise:
          // Qt can send hide and show events when a window is minimised and restored, and these
          // must not count as a new showing or cause a write.
          window.showMinimized();
          break;
        case sRestore:
          window.showNormal();
          break;
      }
    }
    EXPECT_EQ(writes, row.Writes);
  }
}

TEST(SettingsWriteGuardTest, OnlyACloseRequestWritesBeforeTheWindowDecidesToClose) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet close" : "close request");
    TRefusingWindow window;
    int writes = 0;
    // Stays at -1 if the close event never arrives, so that failure cannot pass for a count of 0.
    int writesSeenByCloseEvent = -1;
    TSettingsWriteGuard guard(window, [&] { ++writes; });
    window.OnClose = [&] { writesSeenByCloseEvent = writes; };
    window.show();
    {
      // The optional lets one block serve both cases: the quiet period starts only when asked for
      // and ends at the closing brace, after the close.
      std::optional<TSettingsWriteGuard::TQuietClose> silence;
      if (quiet) silence.emplace(guard);
      window.close();
    }
    EXPECT_FALSE(window.isVisible());
    // An ordinary request has already written when the window gets its close event, while a quiet
    // one writes afterwards, at the hide. The total is one either way.
    EXPECT_EQ(writesSeenByCloseEvent, quiet ? 0 : 1);
    EXPECT_EQ(writes, 1);
  }
}

}  // namespace
}  // namespace folion
