#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <vector>

#include "PlatformStore.h"
#include "RecentFiles.h"

namespace folion {
namespace {

const wchar_t kRecentDocs[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";

QString RecentFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_RECENT | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, path)))
    return {};
  return QString::fromWCharArray(path);
}

// The values of the shell's recent-documents list in the registry.
std::vector<QByteArray> RecentDocsValues() {
  std::vector<QByteArray> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecentDocs, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    BYTE data[4096];
    DWORD size = sizeof(data);
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
      break;
    values.emplace_back(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  }
  RegCloseKey(key);
  return values;
}

// The shell keeps a document as a shortcut in the Recent folder and as an
// entry of its list in the registry, which names the file (Windows in
// UTF-16, Wine in the process's code page, which is UTF-8 here); either is
// its record of the document.
bool ShellRecorded(const QString& name) {
  if (QFile::exists(QDir(RecentFolder()).filePath(name + QStringLiteral(".lnk")))) return true;
  const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
  const QByteArray utf8 = name.toUtf8();
  const QByteArray ansi = name.toLocal8Bit();
  for (const QByteArray& value : RecentDocsValues()) {
    if (value.contains(utf16) || value.contains(utf8) || value.contains(ansi)) return true;
  }
  return false;
}

TEST(ShellRecentDocuments, EachAddedDocumentReachesTheShellsList) {
  ASSERT_FALSE(RecentFolder().isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::unique_ptr<TRecentDocuments> documents = SystemRecentDocuments();
  for (const QString& name : {QStringLiteral("plán.fld"), QStringLiteral("Poznámky k úloze.tsd")}) {
    SCOPED_TRACE(name.toStdString());
    // The shell lists a document once: start without it.
    RegDeleteTreeW(HKEY_CURRENT_USER, kRecentDocs);
    QFile::remove(QDir(RecentFolder()).filePath(name + QStringLiteral(".lnk")));
    ASSERT_FALSE(ShellRecorded(name));

    const QString file = dir.filePath(name);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // As the dialogs give it: forward slashes.
    documents->AddDocument(file);
    EXPECT_TRUE(ShellRecorded(name));
  }
  documents->AddDocument(QString());  // nothing to add, and no failure
}

QString ShortName(const QString& path) {
  const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
  wchar_t shortPath[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(wide.c_str(), shortPath, MAX_PATH);
  return n > 0 && n < MAX_PATH ? QString::fromWCharArray(shortPath, static_cast<int>(n))
                               : QString();
}

// One file however it is spelt: the dialogs' forward slashes, the shell's
// backslashes, other letter case, its 8.3 name, a detour through "..".
TEST(RecentFileKey, OneFileWhateverItsSpelling) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir(dir.path()).mkdir(QStringLiteral("Dlouhá složka s poznámkami"));
  const QString folder = dir.filePath(QStringLiteral("Dlouhá složka s poznámkami"));
  const QString file = folder + QStringLiteral("/Poznámky k úkolům na příští týden.fld");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QString native = QDir::toNativeSeparators(file);
  const QString shortName = ShortName(file);
  ASSERT_FALSE(shortName.isEmpty());
  ASSERT_NE(shortName.toCaseFolded(), native.toCaseFolded()) << "no 8.3 name to compare";
  const struct {
    const char* Name;
    QString Spelling;
  } spellings[] = {
      {"forward slashes", file},
      {"other letter case", native.toUpper()},
      {"8.3 name", shortName},
      {"through ..",
       QDir::toNativeSeparators(folder + QStringLiteral("/../") + QFileInfo(folder).fileName() +
                                QStringLiteral("/Poznámky k úkolům na příští týden.fld"))},
  };
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling.Name);
    EXPECT_EQ(RecentFileKey(spelling.Spelling), RecentFileKey(native))
        << spelling.Spelling.toStdString();
  }
  // Another file in the same folder is another entry.
  EXPECT_NE(RecentFileKey(folder + QStringLiteral("/jiný.fld")), RecentFileKey(native));

  // The list holds it once, in the spelling last given, with backslashes.
  class TNoSystemList final : public TRecentDocuments {
   public:
    void AddDocument(const QString&) override {}
  } system;
  QWidget window;
  QAction item(&window);
  TRecentFiles recent(item, system, window);
  recent.SetFiles({file, native.toUpper()});
  EXPECT_EQ(recent.Files(), QStringList{native});
  recent.AddRecentFile(shortName);
  recent.AddRecentFile(file);
  EXPECT_EQ(recent.Files(), QStringList{native});
}

TEST(XbelRecentDocuments, NotOnWindows) {
  GTEST_SKIP()
      << "the freedesktop.org recently-used.xbel list (RecentDocumentsTest) is Linux's recent list";
}

}  // namespace
}  // namespace folion
