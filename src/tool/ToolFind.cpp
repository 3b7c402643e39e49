// The find command of folion-tool: hits in names and texts, as grep prints them.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage1250.h"
#include "NativeFormat.h"
#include "SearchPattern.h"
#include "TextBoundary.h"
#include "ToolSupport.h"

namespace folion::tool {

namespace {

// A name in a hit's path or a line of it, kept on one output line, added to out.
void AppendOutputText(std::string& out, std::string_view bytes) {
  const std::size_t from = out.size();
  out += Cp1250ToUtf8(bytes);
  for (std::size_t i = from; i < out.size(); ++i)
    if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
}

// Prints a field's hits as group/page:line:text, each field's lines read
// once (hits come in rising offsets).
class THitPrinter {
 public:
  explicit THitPrinter(TStreamSink& sink) : sink_(sink) {}

  void Print(std::int32_t group, std::string_view groupName, const std::string_view* pageName,
             std::string_view field, const std::vector<TSearchHit>& hits) {
    if (hits.empty()) return;
    // A group's name is converted once for all its hits.
    if (group != placeGroup_) {
      placeGroup_ = group;
      groupPlace_.clear();
      AppendOutputText(groupPlace_, groupName);
    }
    line_ = groupPlace_;
    if (pageName != nullptr) {
      line_ += '/';
      AppendOutputText(line_, *pageName);
    }
    const std::size_t place = line_.size();
    TLineCursor lines(field);
    for (const TSearchHit& hit : hits) {
      const TLine bounds = lines.At(hit.Offset);
      line_.resize(place);
      line_ += ':';
      char number[16];
      const auto end =
          std::to_chars(number, number + sizeof number, hit.Field == sfName ? 0u : hit.Line);
      line_.append(number, end.ptr);
      line_ += ':';
      AppendOutputText(line_, field.substr(bounds.Start, bounds.End - bounds.Start));
      line_ += '\n';
      sink_.Write(line_);
    }
    found_ += hits.size();
  }
  bool Found() const noexcept { return found_ > 0; }

 private:
  TStreamSink& sink_;
  std::int32_t placeGroup_ = -1;
  std::string groupPlace_;
  std::string line_;
  std::size_t found_ = 0;
};

// A native file is searched as it is read, block by block, each name and
// text where it lies in the read buffer: no outline is built, and memory
// stays at the largest text. Hits before a damage in the file are printed
// before its error, as grep prints the lines before a read error.
void FindInNativeFile(const std::string& fileName, const TMatcher& matcher, THitPrinter& printer) {
  TBinaryFile file(fileName, bmScan);
  std::string groupName;
  std::string pageName;
  std::vector<TSearchHit> hits;
  ScanNativeDocument(file, [&](const TNativeField& field) {
    if (field.IsName) (field.Item < 0 ? groupName : pageName).assign(field.Bytes);
    hits.clear();
    FindInField(matcher, field.Bytes, field.Group, field.Item, field.IsName ? sfName : sfText,
                hits);
    const std::string_view page = pageName;
    printer.Print(field.Group, groupName, field.Item < 0 ? nullptr : &page, field.Bytes, hits);
  });
  file.Commit();
}

// A legacy file is small and has no such layout: it is loaded whole.
void FindInLoadedFile(const std::string& fileName, const TMatcher& matcher, THitPrinter& printer) {
  TAppDocument document;
  Load(document, fileName);
  std::vector<TSearchHit> hits;
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    for (std::int32_t i = -1; i < group.Items.Count(); ++i) {
      const std::string_view name = i < 0 ? group.Name : group.Items.Get(i).Name;
      for (const TSearchField kind : {sfName, sfText}) {
        const std::string_view field = FieldOf(document.Groups, {g, i}, kind);
        hits.clear();
        FindInField(matcher, field, g, i, kind, hits);
        printer.Print(g, group.Name, i < 0 ? nullptr : &name, field, hits);
      }
    }
  }
}

}  // namespace

// grep's statuses: 0 found, 1 nothing found, 2 trouble.
int CommandFind(const std::vector<std::string>& args, TSearchOptions options) {
  if (args[1].empty()) throw EUsageError("Prázdný vzor.");
  const TSearchPattern pattern = PrepareSearchPattern(args[1], options);
  if (pattern.State == psIllFormed) throw std::runtime_error("Vzor není platný text v UTF-8.");
  // A character the code page cannot hold is in no document; the file is
  // still read, so that one that is missing or damaged is reported first.
  const bool neverFound = pattern.State == psNeverFound;
  const TMatcher matcher(neverFound ? std::string() : pattern.Bytes, options);
  TStreamSink sink(stdout);
  THitPrinter printer(sink);
  if (TAppDocument::IsLegacyFileName(args[0])) {
    FindInLoadedFile(args[0], matcher, printer);
  } else {
    FindInNativeFile(args[0], matcher, printer);
  }
  sink.Finish();
  if (neverFound) {
    PrintError("Vzor obsahuje znaky, které dokument nemůže obsahovat: " +
               DescribeLostCharacters(pattern.Unstorable) + ".");
    return teFailure;
  }
  return printer.Found() ? teSuccess : teFailure;
}

}  // namespace folion::tool
