#include "FormSettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace folion {

namespace {

// VCL colour values: 0x00BBGGRR, or a system colour with the top bit set.
constexpr quint32 kSystemColorBit = 0x80000000u;
constexpr quint32 kClWindowText = kSystemColorBit | 8u;  // COLOR_WINDOWTEXT
constexpr quint32 kClDefault = 0x20000000u;

QSettings OpenStore() {
  return QSettings(QString::fromLatin1(kCompanyName), QString::fromLatin1(kSoftwareName));
}

QString GroupOf(const QString& name) {
  return QString::fromLatin1(kSoftwareVersion) + u'/' + name;
}

// Readers for the stored encodings. Each gives nullopt for a value that is
// missing or of another type, so the caller keeps what it has.

std::optional<QString> ReadText(const QSettings& s, const QString& key) {
  const QVariant v = s.value(key);
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

std::optional<int> ReadInteger(const QSettings& s, const QString& key) {
  const QVariant v = s.value(key);
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  int result = 0;
  if (v.typeId() == QMetaType::QString) {
    result = v.toString().trimmed().toInt(&ok);
  } else if (v.canConvert<qlonglong>()) {
    const qlonglong wide = v.toLongLong(&ok);
    ok = ok && wide >= INT32_MIN && wide <= INT32_MAX;
    result = static_cast<int>(wide);
  }
  if (!ok) return std::nullopt;
  return result;
}

std::optional<bool> ReadBoolean(const QSettings& s, const QString& key) {
  const std::optional<QString> text = ReadText(s, key);
  if (!text) return std::nullopt;
  if (text->compare(u"True", Qt::CaseInsensitive) == 0) return true;
  if (text->compare(u"False", Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

void Assign(std::optional<QString> v, QString& target) {
  if (v) target = std::move(*v);
}
template <typename T>
void Assign(std::optional<T> v, T& target) {
  if (v) target = *v;
}

std::optional<QColor> ColorFromVcl(int stored) {
  const auto value = static_cast<quint32>(stored);
  if (value == kClWindowText || value == kClDefault) return QColor();
  if ((value & 0xFF000000u) != 0) return std::nullopt;  // other system or palette colours
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

int ColorToVcl(const QColor& color) {
  if (!color.isValid()) return static_cast<int>(kClWindowText);
  const QColor rgb = color.toRgb();
  return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

const char* PitchText(const QFont& font) {
  if (!(font.resolveMask() & QFont::FixedPitchResolved)) return "fpDefault";
  return font.fixedPitch() ? "fpFixed" : "fpVariable";
}

bool ApplyPitch(const QString& text, QFont& font) {
  if (text == u"fpDefault") {
    font.setFixedPitch(false);
    font.setResolveMask(font.resolveMask() & ~uint(QFont::FixedPitchResolved));
    return true;
  }
  if (text == u"fpFixed") {
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace, font.styleStrategy());
    return true;
  }
  if (text == u"fpVariable") {
    font.setFixedPitch(false);
    return true;
  }
  return false;
}

// The members of a VCL font style set, in the set's order.
constexpr const char* kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
constexpr std::size_t kStyleCount = std::size(kStyleNames);

bool HasStyle(const QFont& font, std::size_t style) {
  switch (style) {
    case 0:
      return font.bold();
    case 1:
      return font.italic();
    case 2:
      return font.underline();
    default:
      return font.strikeOut();
  }
}

void SetStyle(QFont& font, std::size_t style, bool on) {
  switch (style) {
    case 0:
      font.setBold(on);
      break;
    case 1:
      font.setItalic(on);
      break;
    case 2:
      font.setUnderline(on);
      break;
    default:
      font.setStrikeOut(on);
      break;
  }
}

QString StyleText(const QFont& font) {
  QStringList names;
  for (std::size_t i = 0; i < kStyleCount; ++i) {
    if (HasStyle(font, i)) names << QString::fromLatin1(kStyleNames[i]);
  }
  return u'[' + names.join(u',') + u']';
}

// "[fsBold,fsItalic]"; the whole value is refused when any part is unknown.
bool ApplyStyle(const QString& text, QFont& font) {
  const QString t = text.trimmed();
  if (!t.startsWith(u'[') || !t.endsWith(u']')) return false;
  bool on[kStyleCount] = {};
  const QString inner = t.mid(1, t.size() - 2).trimmed();
  if (!inner.isEmpty()) {
    for (const QString& part : inner.split(u',')) {
      const QString name = part.trimmed();
      bool known = false;
      for (std::size_t i = 0; i < kStyleCount; ++i) {
        if (name.compare(QLatin1String(kStyleNames[i]), Qt::CaseInsensitive) == 0) {
          on[i] = known = true;
        }
      }
      if (!known) return false;
    }
  }
  for (std::size_t i = 0; i < kStyleCount; ++i) SetStyle(font, i, on[i]);
  return true;
}

double PointSizeOf(const QFont& font, int pixelsPerInch) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  if (font.pixelSize() > 0) return font.pixelSize() * 72.0 / pixelsPerInch;
  return 0;
}

struct TDockName {
  TToolbarDock Dock;
  const char* Name;
  Qt::ToolBarArea Area;
};
constexpr TDockName kDocks[] = {
    {tdTop, "TopDock", Qt::TopToolBarArea},
    {tdBottom, "BottomDock", Qt::BottomToolBarArea},
    {tdLeft, "LeftDock", Qt::LeftToolBarArea},
    {tdRight, "RightDock", Qt::RightToolBarArea},
};

// The rectangle moved, and shrunk where it must be, into `area`.
QRect FitInto(QRect r, const QRect& area) {
  if (area.isEmpty()) return r;
  r.setWidth(std::min(r.width(), area.width()));
  r.setHeight(std::min(r.height(), area.height()));
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

// The screen area the rectangle should lie on: the screen holding most of it,
// or the primary screen when it is on none.
QRect ScreenAreaFor(const QRect& r) {
  QRect best;
  qint64 bestOverlap = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect overlap = screen->availableGeometry().intersected(r);
    const qint64 size = qint64(overlap.width()) * overlap.height();
    if (!overlap.isEmpty() && size > bestOverlap) {
      bestOverlap = size;
      best = screen->availableGeometry();
    }
  }
  if (best.isNull()) {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
      best = primary->availableGeometry();
    }
  }
  return best;
}

}  // namespace

TFormSettings::TFormSettings(QString formName, QString toolbarName)
    : formName_(std::move(formName)), toolbarName_(std::move(toolbarName)) {}

void TFormSettings::SetPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }

int TFormSettings::PixelsPerInch() const {
  if (pixelsPerInch_ > 0) return pixelsPerInch_;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const int dpi = qRound(screen->logicalDotsPerInchY());
      if (dpi > 0) return dpi;
    }
  }
  return 96;
}

void TFormSettings::Restore(TPersistedProperties& properties, QWidget& window,
                            QStringList& recentFiles) const {
  RestoreProperties(properties);
  RestorePlacement(window);
  recentFiles = ReadRecentFiles();
}

void TFormSettings::Write(const TPersistedProperties& properties, const QWidget& window,
                          const QStringList& recentFiles) const {
  WriteProperties(properties);
  WritePlacement(window);
  WriteRecentFiles(recentFiles);
}

void TFormSettings::RestoreProperties(TPersistedProperties& p) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(formName_));
  Assign(ReadText(s, QStringLiteral("OpenDlg/InitialDir")), p.OpenDlgInitialDir);
  Assign(ReadText(s, QStringLiteral("SaveDlg/InitialDir")), p.SaveDlgInitialDir);
  Assign(ReadInteger(s, QStringLiteral("PageTree/Width")), p.PageTreeWidth);
  Assign(ReadInteger(s, QStringLiteral("OpenDlg/FilterIndex")), p.OpenDlgFilterIndex);
  Assign(ReadInteger(s, QStringLiteral("SaveDlg/FilterIndex")), p.SaveDlgFilterIndex);
  Assign(ReadBoolean(s, QStringLiteral("FileAssociations/CheckOnAppStart")), p.CheckOnAppStart);

  s.beginGroup(QStringLiteral("PageText/Font"));
  if (const auto charset = ReadInteger(s, QStringLiteral("Charset"));
      charset && *charset >= 0 && *charset <= 255) {
    p.PageTextCharset = *charset;
  }
  if (const auto color = ReadInteger(s, QStringLiteral("Color"))) {
    Assign(ColorFromVcl(*color), p.PageTextColor);
  }
  // Height and Size describe the same thing; as in the stored order, a
  // readable Size wins over the Height before it.
  if (const auto height = ReadInteger(s, QStringLiteral("Height")); height && *height != 0) {
    p.PageTextFont.setPointSizeF(std::abs(*height) * 72.0 / PixelsPerInch());
  }
  if (const auto name = ReadText(s, QStringLiteral("Name")); name && !name->isEmpty()) {
    p.PageTextFont.setFamily(*name);
  }
  if (const auto pitch = ReadText(s, QStringLiteral("Pitch"))) {
    QFont candidate = p.PageTextFont;
    if (ApplyPitch(*pitch, candidate)) p.PageTextFont = candidate;
  }
  if (const auto size = ReadInteger(s, QStringLiteral("Size")); size && *size > 0) {
    p.PageTextFont.setPointSize(*size);
  }
  if (const auto style = ReadText(s, QStringLiteral("Style"))) {
    QFont candidate = p.PageTextFont;
    if (ApplyStyle(*style, candidate)) p.PageTextFont = candidate;
  }
  s.endGroup();
  s.endGroup();
}

void TFormSettings::WriteProperties(const TPersistedProperties& p) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(formName_));
  s.setValue(QStringLiteral("OpenDlg/InitialDir"), p.OpenDlgInitialDir);
  s.setValue(QStringLiteral("SaveDlg/InitialDir"), p.SaveDlgInitialDir);
  s.setValue(QStringLiteral("PageTree/Width"), p.PageTreeWidth);
  s.setValue(QStringLiteral("OpenDlg/FilterIndex"), p.OpenDlgFilterIndex);
  s.setValue(QStringLiteral("SaveDlg/FilterIndex"), p.SaveDlgFilterIndex);
  s.setValue(QStringLiteral("FileAssociations/CheckOnAppStart"), BooleanText(p.CheckOnAppStart));

  const QFont& font = p.PageTextFont;
  const double points = PointSizeOf(font, PixelsPerInch());
  s.beginGroup(QStringLiteral("PageText/Font"));
  s.setValue(QStringLiteral("Charset"), p.PageTextCharset);
  s.setValue(QStringLiteral("Color"), ColorToVcl(p.PageTextColor));
  s.setValue(QStringLiteral("Height"), -qRound(points * PixelsPerInch() / 72.0));
  s.setValue(QStringLiteral("Name"), font.family());
  s.setValue(QStringLiteral("Pitch"), QString::fromLatin1(PitchText(font)));
  s.setValue(QStringLiteral("Size"), qRound(points));
  s.setValue(QStringLiteral("Style"), StyleText(font));
  s.endGroup();
  s.endGroup();
}

void TFormSettings::RestorePlacement(QWidget& window) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(formName_));
  const auto left = ReadInteger(s, QStringLiteral("Left"));
  const auto top = ReadInteger(s, QStringLiteral("Top"));
  const auto width = ReadInteger(s, QStringLiteral("Width"));
  const auto height = ReadInteger(s, QStringLiteral("Height"));
  const auto state = ReadInteger(s, QStringLiteral("State"));
  s.endGroup();

  if (left || top || (width && *width > 0) || (height && *height > 0)) {
    QRect r = window.normalGeometry();
    if (!r.isValid()) r = window.geometry();
    if (left) r.moveLeft(*left);
    if (top) r.moveTop(*top);
    if (width && *width > 0) r.setWidth(*width);
    if (height && *height > 0) r.setHeight(*height);
    window.setGeometry(FitInto(r, ScreenAreaFor(r)));
  }
  if (state) {
    Qt::WindowStates states = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (*state) {
      case wsNormal:
        window.setWindowState(states);
        break;
      case wsMinimized:
        window.setWindowState(states | Qt::WindowMinimized);
        break;
      case wsMaximized:
        window.setWindowState(states | Qt::WindowMaximized);
        break;
      default:
        break;
    }
  }
}

void TFormSettings::WritePlacement(const QWidget& window) const {
  QRect normal = window.normalGeometry();
  if (!normal.isValid()) normal = window.geometry();
  const TWindowState state = window.isMinimized()   ? wsMinimized
                             : window.isMaximized() ? wsMaximized
                                                    : wsNormal;
  QSize screen;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->size();

  QSettings s = OpenStore();
  s.beginGroup(GroupOf(formName_));
  s.setValue(QStringLiteral("Left"), normal.left());
  s.setValue(QStringLiteral("Top"), normal.top());
  s.setValue(QStringLiteral("Width"), normal.width());
  s.setValue(QStringLiteral("Height"), normal.height());
  s.setValue(QStringLiteral("State"), static_cast<int>(state));
  s.setValue(QStringLiteral("ScreenRes"),
             QString::asprintf("%dx%d", screen.width(), screen.height()));
  s.endGroup();
}

QStringList TFormSettings::ReadRecentFiles() const {
  QSettings s = OpenStore();
  const QVariant v = s.value(GroupOf(formName_) + QStringLiteral("/MRUList"));
  if (v.typeId() == QMetaType::QStringList) return v.toStringList();
  if (v.typeId() == QMetaType::QString) {
    // One entry reads back as a plain string; an empty one as nothing.
    const QString single = v.toString();
    return single.isEmpty() ? QStringList() : QStringList{single};
  }
  return {};
}

void TFormSettings::WriteRecentFiles(const QStringList& files) const {
  QSettings s = OpenStore();
  s.setValue(GroupOf(formName_) + QStringLiteral("/MRUList"), files.mid(0, 9));
}

void TFormSettings::ReadToolbarLayout(TToolbarLayout& layout) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(toolbarName_));
  Assign(ReadBoolean(s, QStringLiteral("Visible")), layout.Visible);
  const std::optional<QString> dockedTo = ReadText(s, QStringLiteral("DockedTo"));
  if (!dockedTo) return;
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
  for (const TDockName& dock : kDocks) {
    if (*dockedTo == QLatin1String(dock.Name)) layout.Dock = dock.Dock;
  }
}

void TFormSettings::WriteToolbarLayout(const TToolbarLayout& layout) const {
  QSettings s = OpenStore();
  s.beginGroup(GroupOf(toolbarName_));
  s.setValue(QStringLiteral("Visible"), BooleanText(layout.Visible));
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
  for (const TDockName& dock : kDocks) {
    if (area == dock.Area) layout.Dock = dock.Dock;
  }
  return layout;
}

void TFormSettings::ApplyToolbarLayout(QMainWindow& window, QToolBar& toolbar,
                                       const TToolbarLayout& layout) {
  const bool wasFloating = toolbar.isFloating();
  bool floating = wasFloating;
  if (layout.Dock == tdFloating) {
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
      if (layout.Dock != dock.Dock || !(toolbar.allowedAreas() & dock.Area)) continue;
      if (wasFloating) {
        toolbar.setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
        floating = false;
      }
      if (wasFloating || window.toolBarArea(&toolbar) != dock.Area) {
        window.addToolBar(dock.Area, &toolbar);
      }
    }
  }
  toolbar.setVisible(layout.Visible);
  // What the toolbar itself announces when the user floats or docks it;
  // whoever decorates a floating toolbar listens for it.
  if (floating != wasFloating) emit toolbar.topLevelChanged(floating);
}

void TFormSettings::RestoreToolbar(QMainWindow& window, QToolBar& toolbar) const {
  TToolbarLayout layout = CaptureToolbarLayout(window, toolbar);
  const TToolbarLayout before = layout;
  ReadToolbarLayout(layout);
  if (!(layout == before)) ApplyToolbarLayout(window, toolbar, layout);
}

void TFormSettings::WriteToolbar(const QMainWindow& window, const QToolBar& toolbar) const {
  WriteToolbarLayout(CaptureToolbarLayout(window, toolbar));
}

TSettingsWriteGuard::TSettingsWriteGuard(QWidget& window, std::function<void()> write,
                                         QObject* parent)
    : QObject(parent), window_(&window), write_(std::move(write)) {
  window.installEventFilter(this);
}

TSettingsWriteGuard::~TSettingsWriteGuard() = default;

void TSettingsWriteGuard::WriteNow() {
  if (!armed_) return;
  armed_ = false;
  if (write_) write_();
}

bool TSettingsWriteGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Close:
        if (closeWrites_) WriteNow();
        break;
      // Minimising hides and shows the window spontaneously; that is no
      // reason to write, nor to write again.
      case QEvent::Hide:
        if (!event->spontaneous()) WriteNow();
        break;
      case QEvent::Show:
        if (!event->spontaneous()) armed_ = true;
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace folion
