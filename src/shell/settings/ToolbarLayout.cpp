/*
 * Carries a toolbar's visibility, dock and floating bounds between the settings and a live
 * QToolBar. Restoring captures the present layout, lets the stored values overwrite it and applies
 * the result if it differs; writing captures the layout and stores it. The TToolbarLayout value in
 * between keeps the settings code apart from the widget code, and one table ties dock, stored name
 * and Qt area together for both.
 */
#include <QMainWindow>
#include <QToolBar>

#include "FormSettings.h"
#include "SettingsValues.h"
#include "WindowPlacement.h"

namespace folion {

using namespace settings;

namespace {

struct TDockName {
  TToolbarDock Dock;
  const char* Name;
  Qt::ToolBarArea Area;
};
// tdFloating has no row, so lookups by dock find nothing for it and the floating case is handled
// apart.
constexpr TDockName kDocks[] = {
    {tdTop, "TopDock", Qt::TopToolBarArea},
    {tdBottom, "BottomDock", Qt::BottomToolBarArea},
    {tdLeft, "LeftDock", Qt::LeftToolBarArea},
    {tdRight, "RightDock", Qt::RightToolBarArea},
};

}  // namespace

void TFormSettings::ReadToolbarLayout(TToolbarLayout& layout) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(toolbarName_));
  Assign(ReadBoolean(s, QStringLiteral("Visible")), layout.Visible);
  const std::optional<QString> dockedTo = ReadText(s, QStringLiteral("DockedTo"));
  if (!dockedTo) return;
  // Empty text marks a floating toolbar. It counts only with all four numbers and a positive size;
  // otherwise Dock and FloatRect keep the caller's values.
  if (dockedTo->isEmpty()) {
    const auto left = ReadInteger(s, QStringLiteral("FloatLeft"));
    const auto top = ReadInteger(s, QStringLiteral("FloatTop"));
    const auto width = ReadInteger(s, QStringLiteral("FloatWidth"));
    const auto height = ReadInteger(s, QStringLiteral("FloatHeight"));
    if (left && top && width && height && *width > 0 && *height > 0) {
      layout.Dock = tdFloating;
      layout.FloatRect = QRect(*left, *top, *width, *height);
    }
    return;
  }
  // The match is case-sensitive, and an unknown name leaves layout.Dock as it was.
  for (const TDockName& dock : kDocks) {
    if (*dockedTo == QLatin1String(dock.Name)) layout.Dock = dock.Dock;
  }
}

void TFormSettings::WriteToolbarLayout(const TToolbarLayout& layout) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(toolbarName_));
  s.setValue(QStringLiteral("Visible"), BooleanText(layout.Visible));
  // Stays empty for tdFloating, which is the mark ReadToolbarLayout looks for.
  QString dockedTo;
  for (const TDockName& dock : kDocks) {
    if (layout.Dock == dock.Dock) dockedTo = QString::fromLatin1(dock.Name);
  }
  s.setValue(QStringLiteral("DockedTo"), dockedTo);
  if (layout.Dock == tdFloating) {
    s.setValue(QStringLiteral("FloatLeft"), layout.FloatRect.left());
    s.setValue(QStringLiteral("FloatTop"), layout.FloatRect.top());
    s.setValue(QStringLiteral("FloatWidth"), layout.FloatRect.width());
    s.setValue(QStringLiteral("FloatHeight"), layout.FloatRect.height());
  } else {
    // Bounds from an earlier floating session are removed, so the group holds them only while
    // DockedTo is empty.
    for (const char* key : {"FloatLeft", "FloatTop", "FloatWidth", "FloatHeight"}) {
      s.remove(QString::fromLatin1(key));
    }
  }
  s.endGroup();
}

TToolbarLayout TFormSettings::CaptureToolbarLayout(const QMainWindow& window,
                                                   const QToolBar& toolbar) {
  TToolbarLayout layout;
  // A hidden window hides its toolbar too; what counts is the toolbar's own say.
  layout.Visible = !toolbar.isHidden();
  if (toolbar.isFloating()) {
    layout.Dock = tdFloating;
    layout.FloatRect = toolbar.geometry();
    return layout;
  }
  const Qt::ToolBarArea area = window.toolBarArea(&toolbar);
  // An area without a row, such as NoToolBarArea, leaves the default tdTop.
  for (const TDockName& dock : kDocks) {
    if (area == dock.Area) layout.Dock = dock.Dock;
  }
  return layout;
}

void TFormSettings::ApplyToolbarLayout(QMainWindow& window, QToolBar& toolbar,
                                       const TToolbarLayout& layout) {
  // Noted before the window flags change, because the docking branch and the final signal both
  // need the earlier state.
  const bool wasFloating = toolbar.isFloating();
  bool floating = wasFloating;
  if (layout.Dock == tdFloating) {
    // With empty bounds or a toolbar that may not float, it stays where it is and only the
    // visibility below is applied.
    if (!layout.FloatRect.isEmpty() && toolbar.isFloatable()) {
      if (window.toolBarArea(&toolbar) == Qt::NoToolBarArea) window.addToolBar(&toolbar);
      // Qt floats a toolbar only while the user drags it. Float it the way Qt
      // does: a frameless tool window that keeps its place in its area, so
      // dragging it back onto the window docks it as usual.
      toolbar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
      toolbar.setGeometry(FitInto(layout.FloatRect, ScreenAreaFor(layout.FloatRect)));
      floating = true;
    }
  } else {
    for (const TDockName& dock : kDocks) {
      // A dock the toolbar doesn't allow is passed over, which leaves the toolbar in its present
      // place.
      if (layout.Dock != dock.Dock || !(toolbar.allowedAreas() & dock.Area)) continue;
      if (wasFloating) {
        toolbar.setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
        floating = false;
      }
      // A toolbar that was floating is added again even if its area already matches, to put it
      // back into the window's layout. One already docked there is left alone, since adding it
      // again would move it to the end of its area.
      if (wasFloating || window.toolBarArea(&toolbar) != dock.Area) {
        window.addToolBar(dock.Area, &toolbar);
      }
    }
  }
  // Has to follow the flag changes, because setWindowFlags hides the widget.
  toolbar.setVisible(layout.Visible);
  // What the toolbar itself announces when the user floats or docks it;
  // whoever decorates a floating toolbar listens for it.
  if (floating != wasFloating) emit toolbar.topLevelChanged(floating);
}

void TFormSettings::RestoreToolbar(QMainWindow& window, QToolBar& toolbar) const {
  // The present layout serves as the default: for a visible toolbar at the top with only DockedTo
  // "LeftDock" stored, Visible stays true and Dock becomes tdLeft. With nothing stored both copies
  // are equal and the toolbar isn't touched.
  TToolbarLayout layout = CaptureToolbarLayout(window, toolbar);
  const TToolbarLayout before = layout;
  ReadToolbarLayout(layout);
  if (!(layout == before)) ApplyToolbarLayout(window, toolbar, layout);
}

void TFormSettings::WriteToolbar(const QMainWindow& window, const QToolBar& toolbar) const {
  WriteToolbarLayout(CaptureToolbarLayout(window, toolbar));
}

}  // namespace folion
