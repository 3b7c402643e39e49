#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include "SettingsWriteGuard.h"

class QMainWindow;
class QSettings;
class QToolBar;
class QWidget;

namespace folion {

// The names that make up the settings key: <company>/<software>/<version>.
inline constexpr char kCompanyName[] = "Brenmoor Software";
inline constexpr char kSoftwareName[] = "Folion";
inline constexpr char kSoftwareVersion[] = "1.10";

// The thirteen persisted properties of the main window, as plain values.
// The defaults are the design values; Restore overwrites only what it can read.
struct TPersistedProperties {
  QString OpenDlgInitialDir;    // OpenDlg.InitialDir
  QString SaveDlgInitialDir;    // SaveDlg.InitialDir
  int PageTreeWidth = 160;      // PageTree.Width
  int OpenDlgFilterIndex = 1;   // OpenDlg.FilterIndex (1-based)
  int SaveDlgFilterIndex = 1;   // SaveDlg.FilterIndex (1-based)
  bool CheckOnAppStart = true;  // FileAssociations.CheckOnAppStart
  // PageText.Font.*: Charset has no Qt counterpart and is only carried along;
  // an invalid Color means the palette's text colour (the system's window text);
  // Height, Name, Pitch, Size and Style live in the QFont.
  int PageTextCharset = 1;  // DEFAULT_CHARSET
  QColor PageTextColor;
  QFont PageTextFont;
  // SearchDock: the side of the results panel (a Qt::DockWidgetArea, 0 when
  // floating), its size across that side (0: the layout's), its floating
  // bounds and whether it is shown.
  int SearchDockArea = 8;
  int SearchDockSize = 0;
  QRect SearchDockFloatRect;
  bool SearchDockVisible = false;
  // Versions/*: how much disk the kept versions may take, in MiB (the
  // version store's budget): per document, in all, and what a keep leaves
  // free at least (0: not checked).
  int VersionsPerDocumentMB = 2048;
  int VersionsTotalMB = 8192;
  int VersionsFreeMarginMB = 1024;

  bool operator==(const TPersistedProperties&) const = default;
};

// The stored window state, as the settings keep it.
enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Where the toolbar is: one of the window's four docks, or floating.
enum TToolbarDock { tdTop, tdBottom, tdLeft, tdRight, tdFloating };

struct TToolbarLayout {
  bool Visible = true;
  TToolbarDock Dock = tdTop;
  QRect FloatRect;  // screen coordinates, used when Dock is tdFloating

  bool operator==(const TToolbarLayout&) const = default;
};

// Reads and writes the main window's settings in the current user's settings
// store (QSettings of kCompanyName/kSoftwareName), everything below
// kSoftwareVersion: the properties, placement and recent files under
// "<version>/<formName>", the toolbar layout under "<version>/<toolbarName>".
// Nothing here throws: a missing or unreadable value is skipped silently.
class TFormSettings {
 public:
  explicit TFormSettings(QString formName = QStringLiteral("MainForm"),
                         QString toolbarName = QStringLiteral("StandardBar"));

  // Pixels per inch used to convert the font's Size to its Height; by default
  // the primary screen's logical resolution, 96 without a screen.
  void SetPixelsPerInch(int pixelsPerInch);
  int PixelsPerInch() const;

  // Properties, placement and recent-files list in one go.
  void Restore(TPersistedProperties& properties, QWidget& window, QStringList& recentFiles) const;
  void Write(const TPersistedProperties& properties, const QWidget& window,
             const QStringList& recentFiles) const;

  void RestoreProperties(TPersistedProperties& properties) const;
  void WriteProperties(const TPersistedProperties& properties) const;

  // Applies the stored normal bounds (moved onto the present screen) and the
  // stored state. Call before the window is first shown; with nothing stored
  // the window keeps the system's placement.
  void RestorePlacement(QWidget& window) const;
  // Writes the window's normal bounds, its state and the screen resolution.
  void WritePlacement(const QWidget& window) const;

  QStringList ReadRecentFiles() const;
  // Writes the first nine entries.
  void WriteRecentFiles(const QStringList& files) const;

  // Toolbar layout as values: fields not stored, or stored with an unknown
  // value, keep what `layout` holds.
  void ReadToolbarLayout(TToolbarLayout& layout) const;
  void WriteToolbarLayout(const TToolbarLayout& layout) const;

  // The same for a QToolBar of a QMainWindow.
  void RestoreToolbar(QMainWindow& window, QToolBar& toolbar) const;
  void WriteToolbar(const QMainWindow& window, const QToolBar& toolbar) const;

  static TToolbarLayout CaptureToolbarLayout(const QMainWindow& window, const QToolBar& toolbar);
  static void ApplyToolbarLayout(QMainWindow& window, QToolBar& toolbar,
                                 const TToolbarLayout& layout);

 private:
  QString formName_;
  QString toolbarName_;
  int pixelsPerInch_ = 0;
};

}  // namespace folion
