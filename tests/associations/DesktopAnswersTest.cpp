#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include "XdgMimePackages.h"

namespace folion {
namespace {

const QString kType = QStringLiteral("application/x-folion-answers");

void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// A desktop of its own: the user's mimeapps.list; the user's programs a and b
// and one whose binary is gone, the system's c, each folder with the desktop
// database that update-desktop-database would write.
class DesktopAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"gio", "xdg-mime"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty())
        GTEST_SKIP() << tool << " is not installed (Debian: libglib2.0-bin, xdg-utils)";
    }
    ASSERT_TRUE(root_.isValid());
    const QByteArray type = kType.toUtf8();
    const auto entry = [&](const QString& path, const QByteArray& program) {
      WriteFile(root_.filePath(path), "[Desktop Entry]\nType=Application\nName=" + program +
                                          "\nTryExec=" + program + "\nExec=" + program +
                                          " %f\nMimeType=" + type + ";\n");
    };
    entry("data/applications/a.desktop", "true");
    entry("data/applications/b.desktop", "true");
    entry("data/applications/gone.desktop", "/nonexistent/gone");
    entry("system/applications/c.desktop", "true");
    WriteFile(root_.filePath("data/applications/mimeinfo.cache"),
              "[MIME Cache]\n" + type + "=gone.desktop;b.desktop;a.desktop;\n");
    WriteFile(root_.filePath("system/applications/mimeinfo.cache"),
              "[MIME Cache]\n" + type + "=c.desktop;\n");
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", root_.path());
    env.insert("XDG_CONFIG_HOME", root_.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", root_.filePath("etc"));
    env.insert("XDG_DATA_HOME", root_.filePath("data"));
    env.insert("XDG_DATA_DIRS", root_.filePath("system"));
    env.insert("LC_ALL", "C.UTF-8");
    return env;
  }

  QString Output(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QString Ours() const { return Output(FOLION_PROBE_PATH, {kType}).trimmed(); }

  // "Default application for “type”: id", or none at all.
  QString Gio() const {
    for (const QString& line : Output("gio", {"mime", kType}).split(u'\n')) {
      if (!line.startsWith("Default application for")) continue;
      return line.section(QStringLiteral(": "), 1).trimmed();
    }
    return {};
  }

  QString XdgMime() const { return Output("xdg-mime", {"query", "default", kType}).trimmed(); }

  QTemporaryDir root_;
};

TEST_F(DesktopAnswers, TheDefaultApplicationIsGiosAnswer) {
  const QByteArray t = kType.toUtf8();
  struct TCase {
    const char* Name;
    QByteArray MimeappsList;
    QString Expected;
    // xdg-mime's lookup outside a known desktop reads only the defaults and
    // does not look for the program: elsewhere it answers otherwise.
    bool XdgMimeAgrees;
  };
  const TCase cases[] = {
      // The user's database first, without the program that is gone.
      {"no list", {}, "b.desktop", false},
      {"a default", "[Default Applications]\n" + t + "=c.desktop;\n", "c.desktop", true},
      {"the first installed default",
       "[Default Applications]\n" + t + "=gone.desktop;missing.desktop;a.desktop;\n", "a.desktop",
       false},
      {"added associations come first", "[Added Associations]\n" + t + "=c.desktop;a.desktop;\n",
       "c.desktop", false},
      {"a removed association", "[Removed Associations]\n" + t + "=b.desktop;\n", "a.desktop",
       false},
      {"every user's program removed", "[Removed Associations]\n" + t + "=b.desktop;a.desktop;\n",
       "c.desktop", false},
      {"a default stays though removed",
       "[Default Applications]\n" + t + "=a.desktop;\n[Removed Associations]\n" + t +
           "=a.desktop;\n",
       "a.desktop", true},
      // Removing takes out what lower lists give, not what the same list adds.
      {"added and removed in one list",
       "[Added Associations]\n" + t + "=c.desktop;\n[Removed Associations]\n" + t + "=c.desktop;\n",
       "c.desktop", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString list = root_.filePath("config/mimeapps.list");
    QFile::remove(list);
    if (!c.MimeappsList.isEmpty()) WriteFile(list, c.MimeappsList);
    const QString gio = Gio();
    EXPECT_EQ(gio, c.Expected);
    EXPECT_EQ(Ours(), gio);
    if (c.XdgMimeAgrees) {
      EXPECT_EQ(XdgMime(), gio);
    }
  }
}

// The globs of the system's MIME database give a name the types Qt's reader
// of that database gives it.
TEST(DesktopGlobs, TypesOfANameAreQtsAnswer) {
  const QStringList dataDirs =
      QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  if (std::none_of(dataDirs.begin(), dataDirs.end(),
                   [](const QString& dir) { return QFile::exists(dir + "/mime/globs2"); }))
    GTEST_SKIP() << "no MIME database (Debian: shared-mime-info)";
  const QMimeDatabase database;
  for (const char* name :
       {"main.c", "main.C", "main.cpp", "MAIN.CPP", "archive.tar.gz", "photo.JPG", "Makefile",
        "notes.txt", "page.html", "data.json", "unknown.zqxw"}) {
    SCOPED_TRACE(name);
    QStringList qt;
    for (const QMimeType& type : database.mimeTypesForFileName(name)) qt.append(type.name());
    QStringList ours = xdg::TypesOfName(dataDirs, name).Types;
    qt.sort();
    ours.sort();
    EXPECT_EQ(ours, qt);
  }
}

}  // namespace
}  // namespace folion
