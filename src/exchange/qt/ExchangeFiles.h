#pragma once

#include <string>

#include "ExportWriter.h"
#include "OutlineImport.h"

namespace folion {

// Import formats, chosen by a file's extension.
enum class TImportFormat : std::uint8_t { Text, Markdown, Opml, CherryTree, TreeLine };

// ".txt", ".md" (".markdown"), ".opml", ".ctd", ".trln"; nullopt otherwise.
std::optional<TImportFormat> ImportFormatOfFile(std::string_view fileName);

// Reads fileName (UTF-8 path) in the format its extension names. All or
// nothing: EImportError for input that is not what it says, EInOutError when
// the file cannot be read. source names the file in messages.
TImportResult ImportFile(const std::string& fileName);
TImportResult ImportBytes(TImportFormat format, std::string_view bytes, const std::string& source);

// Whether two names (UTF-8) name one existing file, links followed: an export
// must not take the place of the document it is made from.
bool IsSameFile(const std::string& a, const std::string& b);

// Writes fileName atomically in format (any, PDF too). PDF needs a
// QGuiApplication for its fonts. This and the PDF writer are in
// folion_exchange_pdf, which links Qt GUI; the rest needs Qt Core only.
void ExportFile(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                TExportScope scope, const std::string& fileName);

// The PDF export, to a sink: A4, a title, headings, page numbers, fonts
// embedded. Pages are drawn one record at a time, so memory follows the
// pages in flight rather than the document. Returns the number of pages.
int WritePdfExport(const TFLDGroups& groups, const std::string& title, TExportScope scope,
                   TExportSink& sink);

}  // namespace folion
