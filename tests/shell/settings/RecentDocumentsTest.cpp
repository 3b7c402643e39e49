#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <map>

#include "RecentDocuments.h"

namespace folion {
namespace {

constexpr auto kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr auto kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";

struct TApplication {
  QString Exec;
  int Count = 0;
};
struct TBookmark {
  QString MimeType;
  std::map<QString, TApplication> Applications;
};

// The bookmarks of an XBEL file by their address, read as a desktop would.
std::map<QString, TBookmark> ReadXbel(const QString& fileName, bool* wellFormed = nullptr) {
  std::map<QString, TBookmark> result;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (wellFormed) *wellFormed = false;
    return result;
  }
  QXmlStreamReader xml(&file);
  TBookmark* current = nullptr;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto ns = xml.namespaceUri();
    if (xml.name() == u"bookmark" && ns.isEmpty()) {
      current = &result[xml.attributes().value(QLatin1String("href")).toString()];
    } else if (current && ns == QLatin1String(kMimeNs) && xml.name() == u"mime-type") {
      current->MimeType = xml.attributes().value(QLatin1String("type")).toString();
    } else if (current && ns == QLatin1String(kBookmarkNs) && xml.name() == u"application") {
      const auto a = xml.attributes();
      current->Applications[a.value(QLatin1String("name")).toString()] = TApplication{
          a.value(QLatin1String("exec")).toString(), a.value(QLatin1String("count")).toInt()};
    }
  }
  if (wellFormed) *wellFormed = !xml.hasError();
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return result;
}

QString Uri(const QString& path) {
  return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

class RecentDocumentsTest : public ::testing::Test {
 protected:
  RecentDocumentsTest() {
    saved_ = qgetenv("XDG_DATA_HOME");
    had_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
  }
  ~RecentDocumentsTest() override {
    if (had_) {
      qputenv("XDG_DATA_HOME", saved_);
    } else {
      qunsetenv("XDG_DATA_HOME");
    }
  }

  QString File(const QString& name, const QByteArray& content = {}) {
    const QString path = files_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  QString XbelFile() const { return data_.filePath(QStringLiteral("recently-used.xbel")); }

  QTemporaryDir data_;
  QTemporaryDir files_;
  QByteArray saved_;
  bool had_ = false;
  TXbelRecentDocuments documents_{QStringLiteral("Folion"), QStringLiteral("folion %u")};
};

TEST_F(RecentDocumentsTest, WritesTheUsersListInItsDataFolder) {
  EXPECT_EQ(documents_.FileName(), XbelFile());
  const QString path = File(QStringLiteral("Poznámky k plánu.fld"));
  documents_.AddDocument(path);

  bool wellFormed = false;
  const auto bookmarks = ReadXbel(XbelFile(), &wellFormed);
  EXPECT_TRUE(wellFormed);
  ASSERT_EQ(bookmarks.count(Uri(path)), 1u) << Uri(path).toStdString();
  const TBookmark& b = bookmarks.at(Uri(path));
  EXPECT_EQ(b.MimeType, QStringLiteral("application/x-folion-document"));
  ASSERT_EQ(b.Applications.count(QStringLiteral("Folion")), 1u);
  // The format keeps the command line quoted as a whole.
  EXPECT_EQ(b.Applications.at(QStringLiteral("Folion")).Exec, QStringLiteral("'folion %u'"));
  EXPECT_EQ(b.Applications.at(QStringLiteral("Folion")).Count, 1);
}

TEST_F(RecentDocumentsTest, MergesWithWhatIsThere) {
  const QString theirs = File(QStringLiteral("dopis.txt"), "Ahoj\n");
  const QString ours = File(QStringLiteral("plan.fld"));
  QFile existing(XbelFile());
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write(
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<xbel version=\"1.0\" xmlns:bookmark=\"%1\" xmlns:mime=\"%2\">\n"
                     "  <bookmark href=\"%3\" added=\"2024-01-02T10:00:00Z\" "
                     "modified=\"2024-01-02T10:00:00Z\" visited=\"2024-01-02T10:00:00Z\">\n"
                     "    <info><metadata owner=\"http://freedesktop.org\">\n"
                     "      <mime:mime-type type=\"text/plain\"/>\n"
                     "      <bookmark:applications>\n"
                     "        <bookmark:application name=\"Editor\" exec=\"&apos;editor %u&apos;\" "
                     "modified=\"2024-01-02T10:00:00Z\" count=\"4\"/>\n"
                     "      </bookmark:applications>\n"
                     "    </metadata></info>\n"
                     "  </bookmark>\n"
                     "</xbel>\n")
          .arg(QLatin1String(kBookmarkNs), QLatin1String(kMimeNs), Uri(theirs))
          .toUtf8());
  existing.close();

  documents_.AddDocument(ours);
  documents_.AddDocument(theirs);
  documents_.AddDocument(ours);

  const auto bookmarks = ReadXbel(XbelFile());
  ASSERT_EQ(bookmarks.size(), 2u);
  const TBookmark& other = bookmarks.at(Uri(theirs));
  EXPECT_EQ(other.MimeType, QStringLiteral("text/plain"));
  EXPECT_EQ(other.Applications.at(QStringLiteral("Editor")).Count, 4);
  EXPECT_EQ(other.Applications.at(QStringLiteral("Folion")).Count, 1);
  EXPECT_EQ(bookmarks.at(Uri(ours)).Applications.at(QStringLiteral("Folion")).Count, 2);
}

TEST_F(RecentDocumentsTest, LeavesAListItCannotReadAlone) {
  const QByteArray damaged = "<xbel version=\"1.0\"><bookmark href=";
  QFile file(XbelFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  file.close();
  documents_.AddDocument(File(QStringLiteral("a.fld")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(RecentDocumentsTest, PathsBecomeAbsoluteAddresses) {
  const QString path = File(QStringLiteral("relativní.fld"));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(files_.path()));
  documents_.AddDocument(QStringLiteral("relativní.fld"));
  QDir::setCurrent(before);
  const auto bookmarks = ReadXbel(XbelFile());
  EXPECT_EQ(bookmarks.count(Uri(path)), 1u);
}

TEST_F(RecentDocumentsTest, CreatesTheDataFolder) {
  const QString nested = data_.filePath(QStringLiteral("new/share"));
  TXbelRecentDocuments documents(QStringLiteral("Folion"), QStringLiteral("folion %u"), nested);
  const QString path = File(QStringLiteral("a.fld"));
  documents.AddDocument(path);
  EXPECT_EQ(ReadXbel(nested + QStringLiteral("/recently-used.xbel")).count(Uri(path)), 1u);
}

TEST_F(RecentDocumentsTest, MimeTypes) {
  struct Row {
    const char* Name;
    QString Path;
    const char* Expected;
  };
  const Row rows[] = {
      {"own documents", File(QStringLiteral("a.fld")), "application/x-folion-document"},
      {"upper-case extension", File(QStringLiteral("B.FLD")), "application/x-folion-document"},
      {"text", File(QStringLiteral("c.txt"), "text\n"), "text/plain"},
      {"a picture by its name", files_.filePath(QStringLiteral("d.png")), "image/png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(TXbelRecentDocuments::MimeTypeFor(row.Path).toStdString(), row.Expected);
  }
}

}  // namespace
}  // namespace folion
