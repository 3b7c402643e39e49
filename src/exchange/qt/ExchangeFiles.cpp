#include "ExchangeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>

#include "BinaryFile.h"
#include "Document.h"

namespace folion {

namespace {

std::string ReadWholeFile(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) {
    const QFileInfo info(file.fileName());
    if (!info.exists()) throw EInOutError(info.absoluteDir().exists() ? 2 : 3);
    throw EInOutError(5);
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw EInOutError(100);
  return bytes.toStdString();
}

}  // namespace

std::optional<TImportFormat> ImportFormatOfFile(std::string_view fileName) {
  std::string ext(ExtractFileExt(fileName));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".txt") return TImportFormat::Text;
  if (ext == ".md" || ext == ".markdown") return TImportFormat::Markdown;
  if (ext == ".opml") return TImportFormat::Opml;
  if (ext == ".ctd") return TImportFormat::CherryTree;
  if (ext == ".trln") return TImportFormat::TreeLine;
  return std::nullopt;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  const QString first = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
  const QString second = QFileInfo(QString::fromStdString(b)).canonicalFilePath();
#if defined(_WIN32)
  constexpr Qt::CaseSensitivity kNames = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity kNames = Qt::CaseSensitive;
#endif
  return !first.isEmpty() && first.compare(second, kNames) == 0;
}

TImportResult ImportFile(const std::string& fileName) {
  const std::optional<TImportFormat> format = ImportFormatOfFile(fileName);
  if (!format)
    throw ImportError(fileName, "Neznámý formát (lze importovat .txt, .md, .opml, .ctd a .trln).");
  return ImportBytes(*format, ReadWholeFile(fileName), fileName);
}

}  // namespace folion
