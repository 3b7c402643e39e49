#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "FLDocumentObjects.h"

namespace folion {

class TBinaryFile;

enum class TExportFormat : std::uint8_t { Text, Markdown, Html, Opml, Pdf };

// "txt", "md", "html", "opml", "pdf"; nullopt for anything else.
std::optional<TExportFormat> ExportFormatFromName(std::string_view name);
// By the extension of a file name (".htm" too), case-insensitive.
std::optional<TExportFormat> ExportFormatOfFile(std::string_view fileName);
// The extension without its dot: "txt" for Text, and so on.
std::string_view ExportFormatName(TExportFormat format);

// What goes out: the whole document (Group -1), one group with its pages
// (Page -1) or a single page.
struct TExportScope {
  std::int32_t Group = -1;
  std::int32_t Page = -1;
};

// Raised for a scope that names no group or page of the document.
class EExportScopeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks the scope against the document (EExportScopeError).
void CheckExportScope(const TFLDGroups& groups, TExportScope scope);

// Receives the export's bytes in pieces; the writers never hold the whole.
class TExportSink {
 public:
  virtual ~TExportSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Hands over a full buffer and leaves an empty one in its place: a sink
  // may keep the bytes rather than copy them.
  virtual void Take(std::string& buffer) {
    Write(buffer);
    buffer.clear();
  }
};

// Writes into a file opened with bmWrite from a thread of its own: the bytes
// go out in large buffers while the caller fills the next one, so making them
// overlaps the system's copying. Finish() before the file's Commit(); a sink
// destroyed unfinished drops what was not written yet.
class TFileExportSink final : public TExportSink {
 public:
  explicit TFileExportSink(TBinaryFile& file);
  ~TFileExportSink() override;
  TFileExportSink(const TFileExportSink&) = delete;
  TFileExportSink& operator=(const TFileExportSink&) = delete;

  void Write(std::string_view bytes) override;
  void Take(std::string& buffer) override;
  // Waits until every byte is written; raises what writing raised.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The text formats (all but Pdf), UTF-8. title is UTF-8 too.
void WriteTextExport(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                     TExportScope scope, TExportSink& sink);

// Writes fileName atomically, as a document is saved: the previous file is
// replaced only once the new one is complete on the disk.
void ExportTextFile(TExportFormat format, const TFLDGroups& groups, const std::string& title,
                    TExportScope scope, const std::string& fileName);

// Windows-1250 bytes as UTF-8, appended to out.
void AppendUtf8(std::string& out, std::string_view bytes);

// The colour of a group's icon as a CSS colour, empty for a tag without one.
std::string_view TagColour(std::uint8_t tag);

}  // namespace folion
