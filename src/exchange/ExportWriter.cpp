#include "ExportWriter.h"

#include <array>
#include <cctype>
#include <cstring>
#include <functional>

#include "BinaryFile.h"
#include "CodePage1250.h"
#include "Document.h"
#include "ExportSupport.h"

namespace folion {

using exporting::TChunkedOut;

namespace {

class TFileSink final : public TExportSink {
 public:
  explicit TFileSink(TBinaryFile& file) : file_(file) {}
  void Write(std::string_view bytes) override { file_.WriteString(bytes); }

 private:
  TBinaryFile& file_;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::string_view TagColour(std::uint8_t tag) {
  constexpr std::string_view kColours[] = {"#f0c800", "#d02020", "#20a020",
                                           "#2050d0", "#c020c0", "#20b0c0"};
  return tag < std::size(kColours) ? kColours[tag] : std::string_view();
}

std::optional<TExportFormat> ExportFormatFromName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "txt") return TExportFormat::Text;
  if (lower == "md") return TExportFormat::Markdown;
  if (lower == "html" || lower == "htm") return TExportFormat::Html;
  if (lower == "opml") return TExportFormat::Opml;
  if (lower == "pdf") return TExportFormat::Pdf;
  return std::nullopt;
}

std::optional<TExportFormat> ExportFormatOfFile(std::string_view fileName) {
  const std::string_view ext = ExtractFileExt(fileName);
  if (ext.size() < 2) return std::nullopt;
  return ExportFormatFromName(ext.substr(1));
}

std::string_view ExportFormatName(TExportFormat format) {
  switch (format) {
    case TExportFormat::Text:
      return "txt";
    case TExportFormat::Markdown:
      return "md";
    case TExportFormat::Html:
      return "html";
    case TExportFormat::Opml:
      return "opml";
    case TExportFormat::Pdf:
      break;
  }
  return "pdf";
}

void CheckExportScope(const TFLDGroups& groups, TExportScope scope) {
  if (scope.Group < 0) {
    if (scope.Page >= 0) throw EExportScopeError("Strana bez skupiny.");
    return;
  }
  if (scope.Group >= groups.Count())
    throw EExportScopeError("Dokument nemá skupinu " + std::to_string(scope.Group + 1) + ".");
  if (scope.Page >= groups.Get(scope.Group).Items.Count())
    throw EExportScopeError("Skupina " + std::to_string(scope.Group + 1) + " nemá stranu " +
                            std::to_string(scope.Page + 1) + ".");
}

void WriteTextExport(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                     TExportScope scope, TExportSink& sink) {
  CheckExportScope(groups, scope);
  TChunkedOut out(sink);
  switch (format) {
    case TExportFormat::Text:
      exporting::WritePlainText(groups, scope, out);
      break;
    case TExportFormat::Markdown:
      exporting::WriteMarkdown(groups, scope, out);
      break;
    case TExportFormat::Html:
      exporting::WriteHtml(groups, title, scope, out);
      break;
    case TExportFormat::Opml:
      exporting::WriteOpml(groups, title, scope, out);
      break;
    case TExportFormat::Pdf:
      throw std::logic_error("PDF is not a text format");
  }
  out.Flush();
}

void ExportTextFile(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                    TExportScope scope, const std::string& fileName) {
  CheckExportScope(groups, scope);
  TBinaryFile file(fileName, bmWrite);
  TFileSink sink(file);
  WriteTextExport(format, groups, title, scope, sink);
  file.Commit();
}

}  // namespace folion