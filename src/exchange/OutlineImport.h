#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FLDocumentObjects.h"
#include "TextBoundary.h"

namespace folion {

// A file that cannot be imported. The message is Czech and complete (it names
// the file and, where there is one, the line and column).
class EImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Soubor "name": message" or "Soubor "name", řádek L, sloupec C: message".
EImportError ImportError(const std::string& source, const std::string& message,
                         std::int64_t line = 0, std::int64_t column = 0);

// Deeper nesting than this is refused as damaged input.
constexpr std::size_t kMaxImportDepth = 256;
// A longer single name or text is refused: no record of a document holds it.
constexpr std::size_t kMaxImportValue = std::size_t{16} << 20;

// What an import changed on the way in, for the status bar and the tool.
struct TImportReport {
  // Records below the second level that became pages named by their path.
  std::size_t Flattened = 0;
  // Characters Windows-1250 cannot hold (each stored as "?").
  TTextLoss Lost;

  // Czech, one sentence per kind of change; empty when nothing changed.
  std::string Describe() const;
};

struct TImportResult {
  TFLDGroups Groups;
  TImportReport Report;
};

// UTF-8 text as a record stores it (the text boundary's rules), counting what
// cannot be stored into report. Every importer's text goes through here.
std::string StoredText(std::string_view utf8, TImportReport& report);
// The same from UTF-16, as Qt's readers deliver text.
std::string StoredText(std::u16string_view utf16, TImportReport& report);
// Line breaks of any convention (LF, CR, CR LF) as CR LF.
std::string WindowsBreaks(std::string_view text);
std::u16string WindowsBreaks(std::u16string_view text);

// Builds a document from a tree of any depth, read front to back: a node at
// the top becomes a group (expanded) with its own text; every node below it a page of
// that group named by its path below the group ("Rodič / Dítě"), in order.
class TOutlineBuilder final {
 public:
  // Names and texts UTF-8; texts with exactBreaks false get CR LF breaks.
  void Begin(std::string_view name, std::string_view text, bool exactBreaks = false,
             std::optional<std::uint8_t> tag = std::nullopt);
  // The text in UTF-16: no conversion to UTF-8 on the way.
  void Begin(std::string_view name, std::u16string_view text, bool exactBreaks = false,
             std::optional<std::uint8_t> tag = std::nullopt);
  void End();
  std::size_t Depth() const { return path_.size(); }
  TImportResult Finish();

 private:
  void Add(std::string_view name, std::string stored, std::optional<std::uint8_t> tag);

  TImportResult result_;
  std::vector<std::string> path_;  // names below the group, UTF-8
};

}  // namespace folion
