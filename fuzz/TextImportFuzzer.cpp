// The plain-text and Markdown readers on any input (the first byte chooses
// which), and their round trip: whatever a reader makes of a file, exporting
// that and reading it back gives the same records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ExportWriter.h"
#include "TextImport.h"

namespace {

using namespace folion;

class TStringSink final : public TExportSink {
 public:
  void Write(std::string_view bytes) override { Bytes += bytes; }
  std::string Bytes;
};

// Names are one line in an export; a break read into one comes back a space.
std::string OneLine(std::string name) {
  for (char& c : name)
    if (c == '\r' || c == '\n') c = ' ';
  return name;
}

bool SameRecords(const TFLDGroups& a, const TFLDGroups& b) {
  if (a.Count() != b.Count()) return false;
  for (std::int32_t g = 0; g < a.Count(); ++g) {
    const TFLDGroup& x = a.Get(g);
    const TFLDGroup& y = b.Get(g);
    if (OneLine(x.Name) != y.Name || x.Text != y.Text || x.Items.Count() != y.Items.Count())
      return false;
    for (std::int32_t i = 0; i < x.Items.Count(); ++i)
      if (OneLine(x.Items.Get(i).Name) != y.Items.Get(i).Name ||
          x.Items.Get(i).Text != y.Items.Get(i).Text)
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool markdown = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TImportResult first;
  try {
    first = markdown ? ReadMarkdownImport(bytes, "fuzz") : ReadTextImport(bytes, "fuzz");
  } catch (const EImportError&) {
    return 0;  // refused, as it may be
  }
  // Characters the code page lacks became "?": what was read is all storable.
  TStringSink sink;
  WriteTextExport(markdown ? TExportFormat::Markdown : TExportFormat::Text, first.Groups, "t", {},
                  sink);
  const TImportResult second =
      markdown ? ReadMarkdownImport(sink.Bytes, "x") : ReadTextImport(sink.Bytes, "x");
  if (!SameRecords(first.Groups, second.Groups)) std::abort();
  return 0;
}
