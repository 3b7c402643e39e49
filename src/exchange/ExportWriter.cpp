#include "ExportWriter.h"

#include <array>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BinaryFile.h"
#include "CodePage1250.h"
#include "Document.h"
#include "ExportSupport.h"

namespace folion {

using exporting::TChunkedOut;

namespace {

// Full buffers waiting for the writer: enough to ride out an uneven write,
// few enough that memory does not follow the document.
constexpr std::size_t kQueued = 2;

}  // namespace

struct TFileExportSink::Impl {
  explicit Impl(TBinaryFile& target) : file(target) {}

  TBinaryFile& file;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> full;
  std::vector<std::string> spare;
  bool closing = false;
  std::exception_ptr failure;
  std::string filling;
  std::thread writer;

  void Run() {
    for (;;) {
      std::string buffer;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !full.empty() || closing; });
        if (full.empty()) return;
        buffer = std::move(full.front());
        full.pop_front();
      }
      std::exception_ptr failed;
      try {
        file.WriteString(buffer);
        // The disk's share of the work starts now, beside the conversion,
        // rather than all in the final sync.
        file.StartWriteBack();
      } catch (...) {
        failed = std::current_exception();
      }
      buffer.clear();
      {
        const std::lock_guard lock(mutex);
        if (failed) {
          failure = failed;
          full.clear();
        }
        spare.push_back(std::move(buffer));
      }
      changed.notify_all();
    }
  }

  void Stop() {
    if (!writer.joinable()) return;
    {
      const std::lock_guard lock(mutex);
      closing = true;
    }
    changed.notify_all();
    writer.join();
  }
};

TFileExportSink::TFileExportSink(TBinaryFile& file) : impl_(std::make_unique<Impl>(file)) {
  impl_->writer = std::thread([impl = impl_.get()] { impl->Run(); });
}

TFileExportSink::~TFileExportSink() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->full.clear();
  }
  impl_->Stop();
}

void TFileExportSink::Write(std::string_view bytes) {
  std::string& filling = impl_->filling;
  if (filling.capacity() < exporting::kChunk) filling.reserve(exporting::kChunk);
  filling.append(bytes);
  if (filling.size() >= exporting::kChunk) Take(filling);
}

void TFileExportSink::Take(std::string& buffer) {
  if (buffer.empty()) return;
  std::unique_lock lock(impl_->mutex);
  if (impl_->closing) throw std::logic_error("the export sink is finished");
  impl_->changed.wait(lock, [this] { return impl_->full.size() < kQueued || impl_->failure; });
  if (impl_->failure) std::rethrow_exception(impl_->failure);
  impl_->full.push_back(std::move(buffer));
  if (impl_->spare.empty()) {
    buffer = std::string();
  } else {
    buffer = std::move(impl_->spare.back());
    impl_->spare.pop_back();
  }
  lock.unlock();
  impl_->changed.notify_all();
}

void TFileExportSink::Finish() {
  Take(impl_->filling);
  impl_->Stop();
  if (impl_->failure) std::rethrow_exception(impl_->failure);
}

namespace {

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
  file.SkipContentHash();
  TFileExportSink sink(file);
  WriteTextExport(format, groups, title, scope, sink);
  sink.Finish();
  file.Commit();
}

}  // namespace folion