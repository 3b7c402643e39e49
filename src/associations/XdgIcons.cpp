#include "XdgIcons.h"

#include <sys/time.h>

#include <QDir>
#include <QFile>

#include "ProgramIcons.h"
#include "XdgMimePackages.h"

namespace folion::xdg {

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Icon caches are trusted only while they are newer than the theme folder.
void TouchIconTheme(const TPlaces& places) {
  // A null time sets the folder to the current time.
  if (QDir(places.IconThemeDir()).exists())
    ::utimes(QFile::encodeName(places.IconThemeDir()).constData(), nullptr);
}

}  // namespace

std::optional<TIconValue> TIconValue::Parse(const QString& value) {
  const qsizetype comma = value.lastIndexOf(QLatin1Char(','));
  if (comma < 0) return std::nullopt;
  bool ok = false;
  const int index = value.mid(comma + 1).toInt(&ok);
  if (!ok || index < 0) return std::nullopt;
  return TIconValue{.File = value.left(comma), .Index = index};
}

QList<QImage> IconImages(const QString& programFile, const TIconValue& icon) {
  QList<QImage> images;
  if (!programFile.isEmpty() && icon.File == programFile) {
    for (int size : kIconSizes) {
      const QImage image = ProgramIconImage(icon.Index, size);
      if (image.isNull()) return {};
      images.append(image);
    }
    return images;
  }
  const QImage small = ExtractSmallIcon(icon.File, icon.Index);
  if (!small.isNull()) images.append(small);
  return images;
}

bool WriteTypeIcons(const TPlaces& places, const QString& mimeType, const QList<QImage>& images) {
  for (const QImage& image : images) {
    // The width alone names the folder, as in 48x48/mimetypes, so the images should be square.
    const QString dir =
        places.IconThemeDir() + QStringLiteral("/%1x%1/mimetypes").arg(image.width());
    if (!QDir().mkpath(dir) ||
        !image.save(dir + QLatin1Char('/') + IconName(mimeType) + QStringLiteral(".png"), "PNG")) {
      // Images saved before the failure stay in place.
      return false;
    }
  }
  TouchIconTheme(places);
  return true;
}

bool HasSystemIcon(const TPlaces& places, const QString& name) {
  for (const QString& dataDir : places.Dirs.DataDirs) {
    QDir theme(dataDir + QStringLiteral("/icons/hicolor"));
    for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QDir dir(theme.filePath(size + QStringLiteral("/mimetypes")));
      if (!dir.entryList({name + QStringLiteral(".*")}, QDir::Files).isEmpty()) return true;
    }
  }
  return false;
}

void RemoveTypeIcons(const TPlaces& places, const QString& mimeType) {
  const QString name = IconName(mimeType);
  QDir theme(places.IconThemeDir());
  for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir dir(theme.filePath(size + QStringLiteral("/mimetypes")));
    // The pattern covers every extension, so an icon of that name in another format goes too.
    for (const QString& file : dir.entryList({name + QStringLiteral(".*")}, QDir::Files)) {
      dir.remove(file);
    }
  }
  TouchIconTheme(places);
}

}  // namespace folion::xdg
