// The document commands of folion-tool: new, convert, dump and import.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CodePage1250.h"
#include "ExchangeFiles.h"
#include "MappedFile.h"
#include "NativeFormat.h"
#include "ToolSupport.h"

namespace folion::tool {

void CommandNew(const std::vector<std::string>& args) {
  TAppDocument document;
  document.New();
  Save(document, args[0]);
}

void CommandConvert(const std::vector<std::string>& args) {
  TAppDocument document;
  Load(document, args[0]);
  Save(document, args[1]);
}

namespace {

// A native file is written out as it is read, record by record, in two
// passes: the JSON puts the position first, which the file stores last (and
// fits to the outline). Memory stays at the read buffer and its largest text.
void DumpNativeFile(const std::string& fileName, TStreamSink& sink) {
  TNativePosition position;
  {
    TBinaryFile file(fileName, bmScan);
    position = ScanNativeRecords(file, [](const TNativeRecord&) {});
    file.Commit();
  }
  TBinaryFile file(fileName, bmScan);
  TDocumentJsonWriter writer(sink, position.CurrentGroup, position.CurrentItem);
  ScanNativeRecords(file, [&](const TNativeRecord& record) {
    const TDocumentJsonWriter::TRecord fields{.Name = record.Name,
                                              .Text = record.Text,
                                              .SelStart = record.SelStart,
                                              .SelLength = record.SelLength};
    if (record.Item < 0) {
      writer.Group(fields, record.Expanded, record.Tag);
    } else {
      writer.Page(fields);
    }
  });
  file.Commit();
  writer.Finish();
}

}  // namespace

void CommandDump(const std::vector<std::string>& args) {
  TStreamSink sink(stdout);
  if (TAppDocument::IsLegacyFileName(args[0])) {
    TAppDocument document;
    Load(document, args[0]);
    WriteDocumentJson(document, sink);
  } else {
    DumpNativeFile(args[0], sink);
  }
  sink.Finish();
}

namespace {

// Fields named one by one before the rest are summed up.
constexpr std::size_t kNamedFields = 10;

// A line for each field that lost characters, as warnings or (strict) as
// the reason of the failure.
void ReportLosses(const std::vector<TFieldLoss>& losses, bool strict) {
  const std::string lead = strict ? "" : "Varování: ";
  const std::string stored = strict ? "" : ", jsou uloženy jako \"?\"";
  TTextLoss rest;
  for (std::size_t i = 0; i < losses.size(); ++i) {
    const TFieldLoss& field = losses[i];
    if (i >= kNamedFields) {
      rest.Merge(field.Loss);
      continue;
    }
    PrintError(lead + "\"" + field.Path + "\": znaky, které dokument nemůže obsahovat" + stored +
               " (" + CountOfCharacters(field.Loss.Count) +
               "): " + DescribeLostCharacters(field.Loss) + ".");
  }
  if (!rest.Empty())
    PrintError(lead + "další pole, celkem " + std::to_string(losses.size() - kNamedFields) + " (" +
               CountOfCharacters(rest.Count) + "): " + DescribeLostCharacters(rest) + ".");
}

}  // namespace

void CommandImport(const std::vector<std::string>& args, bool strict) {
  if (ImportFormatOfFile(args[0])) {
    TImportResult result = ImportFile(args[0]);
    const std::string said = result.Report.Describe();
    if (strict && !result.Report.Lost.Empty()) {
      PrintError(said);
      throw std::runtime_error("Soubor \"" + args[0] +
                               "\" obsahuje znaky, které dokument nemůže obsahovat; "
                               "s přepínačem --strict se nic neuloží.");
    }
    TAppDocument document;
    document.Groups = std::move(result.Groups);
    if (document.Groups.Count() == 0) document.New();
    document.CurrentGroup = 0;
    document.CurrentItem = -1;
    Save(document, args[1]);
    if (!said.empty()) PrintError(said);
    return;
  }
  const std::string source = args[0] == "-" ? "Standardní vstup" : "Soubor \"" + args[0] + "\"";
  // A file is mapped and let go of as it is read: the import holds little
  // more than the document it builds.
  const std::unique_ptr<TMappedFile> mapped = args[0] == "-" ? nullptr : TMappedFile::Open(args[0]);
  const std::string read = mapped ? std::string() : ReadAll(args[0]);
  TAppDocument document;
  std::vector<TFieldLoss> losses;
  if (mapped) {
    ReadDocumentJson(mapped->Text(), source, document, &losses,
                     [&](std::size_t offset) { mapped->Release(offset); });
  } else {
    ReadDocumentJson(read, source, document, &losses);
  }
  ReportLosses(losses, strict);
  if (strict && !losses.empty())
    throw std::runtime_error(source +
                             " obsahuje znaky, které dokument nemůže obsahovat; "
                             "s přepínačem --strict se nic neuloží.");
  Save(document, args[1]);
}

}  // namespace folion::tool
