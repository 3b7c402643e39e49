/*
 * Records a document in the desktop's shared XBEL list. AddDocument loads the whole list through
 * GLib, changes the one entry for the document's URI and writes everything back, so the entries of
 * other programs are carried over. The object keeps just its constructor strings; the list and its
 * location are looked up again at each call.
 */
#include "RecentDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <memory>
#include <utility>

// Only the core GLib header: gio's headers clash with Qt's keywords.
#include <glib.h>

namespace folion {

namespace {

struct TBookmarkFileFree {
  void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
struct TGFree {
  void operator()(gchar* text) const { g_free(text); }
};
using TGString = std::unique_ptr<gchar, TGFree>;

// Owns the error GLib may store through &Error, which must be null beforehand; Is gives false when
// no error was set.
struct TGErrorHolder {
  GError* Error = nullptr;
  ~TGErrorHolder() {
    if (Error) g_error_free(Error);
  }
  bool Is(GQuark domain, int code) const { return g_error_matches(Error, domain, code); }
};

QString DefaultExec() {
  if (!QCoreApplication::instance()) return QStringLiteral("folion %u");
  const QString program = QCoreApplication::applicationFilePath();
  // The file quotes the whole command line; a program path with blanks or
  // quotes needs quotes of its own inside that.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
  if (plain.match(program).hasMatch()) return program + QStringLiteral(" %u");
  // The %u stays outside the quotes: /opt/my app/folion becomes '/opt/my app/folion' %u.
  const TGString quoted(g_shell_quote(program.toUtf8().constData()));
  return QString::fromUtf8(quoted.get()) + QStringLiteral(" %u");
}

}  // namespace

TXbelRecentDocuments::TXbelRecentDocuments(QString appName, QString exec, QString dataDir)
    : appName_(std::move(appName)), exec_(std::move(exec)), dataDir_(std::move(dataDir)) {}

QString TXbelRecentDocuments::FileName() const {
  QString dir = dataDir_;
  if (dir.isEmpty()) {
    // Looked up here rather than through GLib, which keeps the first answer.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME such as "data" counts as unset, so the result doesn't depend on the
    // working directory.
    dir = !xdg.isEmpty() && QDir::isAbsolutePath(xdg)
              ? xdg
              : QDir::homePath() + QStringLiteral("/.local/share");
  }
  return QDir(dir).filePath(QStringLiteral("recently-used.xbel"));
}

QString TXbelRecentDocuments::MimeTypeFor(const QString& path) {
  if (QFileInfo(path).suffix().compare(u"fld", Qt::CaseInsensitive) == 0) {
    return QStringLiteral("application/x-folion-document");
  }
  return QMimeDatabase().mimeTypeForFile(path).name();
}

void TXbelRecentDocuments::AddDocument(const QString& path) {
  if (path.isEmpty()) return;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QByteArray local = QFile::encodeName(absolute);
  // GLib needs an absolute path in the file system's encoding and gives null for one it can't
  // convert; nothing is added then.
  const TGString uri(g_filename_to_uri(local.constData(), nullptr, nullptr));
  if (!uri) return;

  const QString fileName = FileName();
  const QByteArray nativeFile = QFile::encodeName(fileName);
  std::unique_ptr<GBookmarkFile, TBookmarkFileFree> bookmarks(g_bookmark_file_new());
  {
    TGErrorHolder error;
    // A missing file is no failure: the list stays empty and the write below creates it.
    if (!g_bookmark_file_load_from_file(bookmarks.get(), nativeFile.constData(), &error.Error) &&
        !error.Is(G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      // A list we cannot read stays as it is rather than being replaced.
      return;
    }
  }

  const QByteArray name = appName_.toUtf8();
  const QByteArray exec = (exec_.isEmpty() ? DefaultExec() : exec_).toUtf8();
  const QByteArray mime = MimeTypeFor(absolute).toUtf8();
  g_bookmark_file_set_mime_type(bookmarks.get(), uri.get(), mime.constData());
  g_bookmark_file_add_application(bookmarks.get(), uri.get(), name.constData(), exec.constData());

  // GLib doesn't create folders, so a new user's data folder has to exist before the write.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  TGErrorHolder error;
  g_bookmark_file_to_file(bookmarks.get(), nativeFile.constData(), &error.Error);
}

}  // namespace folion
