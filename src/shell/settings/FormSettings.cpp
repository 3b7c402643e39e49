#include "FormSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <cmath>
#include <utility>

#include "FontEncoding.h"
#include "SettingsValues.h"

namespace folion {

using namespace settings;

TFormSettings::TFormSettings(QString formName, QString toolbarName)
    : formName_(std::move(formName)), toolbarName_(std::move(toolbarName)) {}

void TFormSettings::SetPixelsPerInch(int pixelsPerInch) { pixelsPerInch_ = pixelsPerInch; }

// A positive value from SetPixelsPerInch wins; zero or less means asking the primary screen.
// Screens exist only under a QGuiApplication, hence the cast; without one, or without a usable
// screen, 96 is assumed.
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

// The list in recentFiles is replaced, not added to.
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
  Assign(ReadInteger(s, QStringLiteral("SearchDock/Area")), p.SearchDockArea);
  Assign(ReadInteger(s, QStringLiteral("SearchDock/Size")), p.SearchDockSize);
  Assign(ReadBoolean(s, QStringLiteral("SearchDock/Visible")), p.SearchDockVisible);
  // A budget of nothing would keep no version: a positive one or none.
  const auto budget = [&](const char* key, int& value, int least) {
    const auto stored = ReadInteger(s, QString::fromLatin1(key));
    if (stored && *stored >= least) value = *stored;
  };
  budget("Versions/PerDocumentMB", p.VersionsPerDocumentMB, 1);
  budget("Versions/TotalMB", p.VersionsTotalMB, 1);
  budget("Versions/FreeMarginMB", p.VersionsFreeMarginMB, 0);
  {
    const auto left = ReadInteger(s, QStringLiteral("SearchDock/FloatLeft"));
    const auto top = ReadInteger(s, QStringLiteral("SearchDock/FloatTop"));
    const auto width = ReadInteger(s, QStringLiteral("SearchDock/FloatWidth"));
    const auto height = ReadInteger(s, QStringLiteral("SearchDock/FloatHeight"));
    if (left && top && width && height && *width > 0 && *height > 0)
      p.SearchDockFloatRect = QRect(*left, *top, *width, *height);
  }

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
  s.setValue(QStringLiteral("SearchDock/Area"), p.SearchDockArea);
  s.setValue(QStringLiteral("SearchDock/Size"), p.SearchDockSize);
  s.setValue(QStringLiteral("SearchDock/Visible"), BooleanText(p.SearchDockVisible));
  s.setValue(QStringLiteral("Versions/PerDocumentMB"), p.VersionsPerDocumentMB);
  s.setValue(QStringLiteral("Versions/TotalMB"), p.VersionsTotalMB);
  s.setValue(QStringLiteral("Versions/FreeMarginMB"), p.VersionsFreeMarginMB);
  if (p.SearchDockFloatRect.isValid()) {
    s.setValue(QStringLiteral("SearchDock/FloatLeft"), p.SearchDockFloatRect.left());
    s.setValue(QStringLiteral("SearchDock/FloatTop"), p.SearchDockFloatRect.top());
    s.setValue(QStringLiteral("SearchDock/FloatWidth"), p.SearchDockFloatRect.width());
    s.setValue(QStringLiteral("SearchDock/FloatHeight"), p.SearchDockFloatRect.height());
  }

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

// The variant's type decides, because the store may hand back a list or a single string. A missing
// key or another type gives an empty list.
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
  // Keeps the first nine entries, so the caller must put the ones worth keeping in front. A
  // shorter list is stored whole.
  s.setValue(GroupOf(formName_) + QStringLiteral("/MRUList"), files.mid(0, 9));
}

}  // namespace folion
