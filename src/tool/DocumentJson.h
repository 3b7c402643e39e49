#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AppDocument.h"
#include "TextBoundary.h"

namespace folion {

// Input that is not valid JSON or not a document in the JSON shape.
class EJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Receives the JSON text piece by piece, so a large document need not be held
// twice in memory.
class TJsonSink {
 public:
  virtual ~TJsonSink() = default;
  virtual void Write(std::string_view text) = 0;
};

// The outline and the position as one JSON object, keys in a fixed order,
// strings in UTF-8:
// {"currentGroup":n,"currentItem":n,"groups":[{"name":s,"expanded":b,"tag":n,
//  "text":s,"selStart":n,"selLength":n,"pages":[{"name":s,"text":s,
//  "selStart":n,"selLength":n}]}]}
void WriteDocumentJson(const TAppDocument& document, TJsonSink& sink);

// The same JSON written record by record, for an outline that is never held
// whole: the position first, then each group followed by its pages.
class TDocumentJsonWriter final {
 public:
  // What a group and a page both have, by name: the bytes stay the caller's.
  struct TRecord {
    std::string_view Name;
    std::string_view Text;
    std::int32_t SelStart = 0;
    std::int32_t SelLength = 0;
  };

  TDocumentJsonWriter(TJsonSink& sink, std::int32_t currentGroup, std::int32_t currentItem);
  void Group(const TRecord& record, bool expanded, std::uint8_t tag);
  void Page(const TRecord& record);
  // Closes the last group and the document.
  void Finish();

 private:
  void FlushIfLarge();
  // The start of a list's next record up to its name: the separator after
  // the one before (count of them so far), the record's name.
  void OpenRecord(std::int32_t& count, std::string_view separator, const TRecord& record);

  TJsonSink& sink_;
  std::string out_;
  std::int32_t groups_ = 0;
  std::int32_t pages_ = 0;
};

// A name or text of the JSON that held characters the code page cannot.
struct TFieldLoss {
  std::string Path;  // "groups[0].pages[2].text"
  TTextLoss Loss;
};

// Replaces the outline and the position of document by the JSON object in
// json. A missing field keeps the value of a new record, unknown keys are
// ignored, line breaks in texts become CR LF. Strings are stored as
// TextBoundary.h says; losses (optional) receives every field that lost
// characters, in the order of the JSON. A missing position selects the
// first group's first page, or else the first group, or else nothing; a
// position outside the outline is moved into it. source names the input in
// messages. On failure the document is unchanged.
// passed (optional) hears how far reading has come: the bytes before are
// not read again unless for a fault's line.
void ReadDocumentJson(std::string_view json, const std::string& source, TAppDocument& document,
                      std::vector<TFieldLoss>* losses = nullptr,
                      const std::function<void(std::size_t)>& passed = {});

// A lone CR or a lone LF becomes CR LF; CR LF stays as it is.
std::string NormalizeLineBreaks(std::string_view text);

// The JSON string literal of UTF-8 text, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace folion
