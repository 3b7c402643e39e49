#include "ToolCommands.h"

#if defined(_WIN32)
#include <QGuiApplication>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppDocument.h"
#include "BinaryFile.h"
#include "CodePage1250.h"
#include "Console.h"
#include "DocumentJson.h"
#include "ExchangeFiles.h"
#include "ExportWriter.h"
#include "MappedFile.h"
#include "NativeFormat.h"
#include "OutlineDiff.h"
#include "OutlineMerge.h"
#include "RecoveryPlatform.h"
#include "SearchPattern.h"
#include "TextBoundary.h"
#include "TextSearch.h"
#include "VersionStore.h"

namespace folion {

namespace {

constexpr std::string_view kUsage =
    "Použití: folion-tool PŘÍKAZ ARGUMENTY...\n"
    "\n"
    "Příkazy:\n"
    "  new VÝSTUP            uloží nový dokument (\"Skupina 1\" se stranou \"Strana 1\")\n"
    "  convert VSTUP VÝSTUP  načte dokument a uloží ho pod jiným jménem\n"
    "  dump VSTUP            vypíše dokument jako JSON na standardní výstup\n"
    "  import JSON VÝSTUP    sestaví dokument z JSON a uloží ho (JSON \"-\": standardní vstup);\n"
    "                        znaky, které dokument nemůže obsahovat, uloží jako \"?\"\n"
    "                        a vypíše, ve kterém poli byly; soubor s příponou\n"
    "                        .txt, .md, .opml, .ctd (CherryTree) nebo .trln\n"
    "                        (TreeLine) se načte v tom formátu; hlubší stromy se sloučí do\n"
    "                        stran se jménem s cestou (hlásí se na standardní chybový výstup)\n"
    "  export VSTUP VÝSTUP   uloží dokument jako text, Markdown, HTML, OPML nebo PDF; formát\n"
    "                        podle přípony výstupu, nebo --format; --group N jen N-tou skupinu\n"
    "                        se stranami, s --page M jen její M-tou stranu (od 1)\n"
    "  versions SOUBOR       vypíše uchované předchozí verze dokumentu (pořadí, datum a čas,\n"
    "                        velikost v bajtech, jméno), nejnovější první; žádné verze:\n"
    "                        návratový kód 1\n"
    "  restore SOUBOR VERZE VÝSTUP\n"
    "                        zkopíruje verzi (jméno nebo pořadí z výpisu) do souboru VÝSTUP\n"
    "  find VSTUP VZOR       vypíše každý výskyt vzoru ve jménech a textech jako\n"
    "                        skupina/strana:řádek:text (řádek 0 je jméno; text skupiny\n"
    "                        samotné jen skupina:řádek:text); bez ohledu na velikost\n"
    "                        písmen a diakritiku, pokud je nezapnou --case a --diacritics;\n"
    "                        návratový kód 0 nalezeno, 1 nenalezeno, 2 chyba\n"
    "  merge ZÁKLAD NAŠE JEJICH [-o VÝSTUP]\n"
    "                        sloučí dvě verze dokumentu vzniklé ze společné verze\n"
    "                        ZÁKLAD a výsledek uloží do VÝSTUP, bez -o do NAŠE (tak\n"
    "                        ho volá git jako ovladač slučování); prázdný ZÁKLAD:\n"
    "                        žádná společná verze; konflikty jsou v textech mezi\n"
    "                        řádky \"<<<<<<< KONFLIKT\" a \">>>>>>> konec konfliktu\";\n"
    "                        návratový kód 0 bez konfliktů, 1 s konflikty, 2 chyba\n"
    "  diff A B              vypíše rozdíl dvou dokumentů po skupinách, stranách\n"
    "                        a řádcích; návratový kód 0 shodné, 1 rozdílné, 2 chyba;\n"
    "                        se sedmi argumenty, jak volá git externí diff\n"
    "                        (CESTA STARÝ HASH MÓD NOVÝ HASH MÓD), porovná STARÝ\n"
    "                        a NOVÝ a vrátí 0\n"
    "\n"
    "Formát souboru určuje jeho přípona: \".tsd\" je starší seznam stran, cokoli jiného\n"
    "nativní dokument.\n"
    "\n"
    "Přepínače:\n"
    "  -h, --help            vypíše tuto nápovědu; za příkazem nápovědu příkazu\n"
    "  -v, --version         vypíše verzi programu\n"
    "  --format F            export: txt, md, html, opml nebo pdf\n"
    "  --group N, --page M   export: jen skupina N (se stranami), případně jen její strana M\n"
    "  --case                find: rozlišuje velikost písmen\n"
    "  --diacritics          find: rozlišuje diakritiku\n"
    "  -o VÝSTUP             merge: kam uložit výsledek\n"
    "  --strict              import: znaky, které dokument nemůže obsahovat, jsou chybou\n"
    "                        (nic se neuloží)\n"
    "  --                    další argumenty jsou jména souborů\n"
    "\n"
    "Návratový kód: 0 úspěch, 1 chyba, 2 chybné použití.\n";

class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void PrintError(std::string_view message);

// Writes to a stream and reports a failed write as the program's I/O error.
class TStreamSink final : public TJsonSink {
 public:
  explicit TStreamSink(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override {
    if (!WriteText(stream_, text)) Fail();
  }
  void Finish() {
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) Fail();
  }

 private:
  [[noreturn]] static void Fail() {
    const int err = errno;
    throw err != 0 ? EInOutError::FromErrno(err) : EInOutError(101);
  }
  std::FILE* stream_;
};

std::string FolderOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// The whole of a file, or of standard input for "-".
std::string ReadAll(const std::string& fileName) {
  const bool standardInput = fileName == "-";
  if (!standardInput) {
    // A device never ends and a FIFO nobody writes never begins; both are
    // refused with the words the document commands use for them.
    const platform::TEntryKind kind = platform::KindOf(fileName);
    if (kind == platform::TEntryKind::Folder) throw EInOutError::FromErrno(EISDIR);
    if (kind == platform::TEntryKind::Other) throw DamagedFileError(fileName);
  }
  std::FILE* stream = standardInput ? stdin : OpenFile(fileName, "rb");
  if (stream == nullptr) {
    const int err = errno;
    // As for documents: a missing folder is not a missing file.
    if (err == ENOENT && !IsFolder(FolderOf(fileName))) throw EInOutError(3);
    throw EInOutError::FromErrno(err);
  }
  std::string content;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) content.append(buffer, got);
  const int err = errno;
  const bool failed = std::ferror(stream) != 0;
  if (!standardInput) std::fclose(stream);
  if (failed) throw EInOutError::FromErrno(err);
  return content;
}

TVersionStore Versions();
void PrintError(std::string_view message);

void Save(TAppDocument& document, const std::string& fileName) {
  document.SetFileName(fileName);
  // The file a save replaces is kept, as the window keeps it.
  if (!platform::DefaultStateFolder().empty()) Versions().Keep(fileName, NowNs());
  document.Save();
}

void Load(TAppDocument& document, const std::string& fileName) {
  document.SetFileName(fileName);
  document.Load();
}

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
    if (record.Item < 0) {
      writer.Group(record.Name, record.Expanded, record.Tag, record.Text, record.SelStart,
                   record.SelLength);
    } else {
      writer.Page(record.Name, record.Text, record.SelStart, record.SelLength);
    }
  });
  file.Commit();
  writer.Finish();
}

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

void PrintError(std::string_view message);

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

#if defined(_WIN32)
int ExportPdf(const std::vector<std::string>& args, TExportScope scope, int argc, char** argv) {
  TAppDocument document;
  Load(document, args[0]);
  CheckExportScope(document.Groups, scope);
  // The PDF writer lays text out with the system's fonts: a GUI application
  // without a window.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QGuiApplication fonts(argc, argv);
  ExportFile(TExportFormat::Pdf, document.Groups, document.Title, scope, args[1]);
  return teSuccess;
}
#else
// The helper beside this program (the build) or in its libexec folder (the
// installation).
std::string PdfHelper() {
  std::error_code ignored;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  for (const std::filesystem::path& candidate :
       {self.parent_path() / "folion-pdf",
        self.parent_path().parent_path() / "libexec" / "folion" / "folion-pdf"})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  throw std::runtime_error(
      "Chybí pomocný program folion-pdf (vedle folion-tool nebo v "
      "../libexec/folion/).");
}

// Runs the helper, which reports its own errors; its status is the tool's.
int ExportPdf(const std::vector<std::string>& args, TExportScope scope, int /*argc*/,
              char** /*argv*/) {
  const std::string helper = PdfHelper();
  std::vector<std::string> words = {helper, args[0], args[1], std::to_string(scope.Group),
                                    std::to_string(scope.Page)};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (const int err = ::posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ))
    throw EInOutError::FromErrno(err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw EInOutError::FromErrno(errno);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? teSuccess : teFailure;
}
#endif

int CommandExport(const std::vector<std::string>& args, TExportFormat format, TExportScope scope,
                  int argc, char** argv) {
  // An export never takes the place of the document it reads.
  if (IsSameFile(args[0], args[1]))
    throw std::runtime_error("Export nemůže přepsat svůj vstup \"" + args[0] + "\".");
  if (format == TExportFormat::Pdf) return ExportPdf(args, scope, argc, argv);
  TAppDocument document;
  Load(document, args[0]);
  ExportTextFile(format, document.Groups, document.Title, scope, args[1]);
  return teSuccess;
}

TVersionStore Versions() {
  const std::string state = platform::DefaultStateFolder();
  if (state.empty()) throw EInOutError(3);
  return TVersionStore(state + "/versions");
}

std::string LocalTime(std::int64_t timeNs) {
  const std::time_t seconds = static_cast<std::time_t>(timeNs / 1'000'000'000);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

class ENothingFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void CommandVersions(const std::vector<std::string>& args) {
  const std::vector<TKeptVersion> versions = Versions().List(args[0]);
  if (versions.empty())
    throw ENothingFound("Dokument \"" + args[0] + "\" nemá žádné uchované verze.");
  TStreamSink sink(stdout);
  int number = 0;
  for (const TKeptVersion& version : versions)
    sink.Write(std::to_string(++number) + "\t" + LocalTime(version.TimeNs) + "\t" +
               std::to_string(version.Size) + "\t" + version.Name +
               (version.Damaged ? "\tpoškozená\n" : "\n"));
  sink.Finish();
}

void CommandRestore(const std::vector<std::string>& args) {
  TVersionStore store = Versions();
  TKeptVersion version;
  try {
    version = store.Find(args[0], args[1]);
  } catch (const EInOutError& e) {
    if (e.ErrorCode() != 2) throw;
    throw ENothingFound("Dokument \"" + args[0] + "\" nemá uchovanou verzi \"" + args[1] +
                        "\" (vypíše je příkaz versions).");
  }
  const std::string bytes = ReadAll(version.Path);
  // Checked before anything is written: a damaged version is never restored.
  TVersionStore::Verify(version, bytes);
  // Restoring over a file keeps that file as a version, as a save would.
  store.Keep(args[2], NowNs());
  TBinaryFile out(args[2], bmWrite);
  out.WriteString(bytes);
  out.Commit();
}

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
        const std::string_view field = FieldOf(document.Groups, g, i, kind);
        hits.clear();
        FindInField(matcher, field, g, i, kind, hits);
        printer.Print(g, group.Name, i < 0 ? nullptr : &name, field, hits);
      }
    }
  }
}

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

// A side of a merge or a difference. An empty file (git's base of two
// additions) or /dev/null (git's side of an added or deleted file) is an
// outline with nothing in it: then absent is set, if asked for.
void LoadSide(TAppDocument& document, const std::string& fileName, bool* absent = nullptr) {
  std::error_code error;
  const bool empty =
      fileName == "/dev/null" || (std::filesystem::is_regular_file(fileName, error) &&
                                  std::filesystem::file_size(fileName, error) == 0);
  if (absent != nullptr) *absent = empty;
  if (empty) {
    document.Groups.Clear();
    return;
  }
  Load(document, fileName);
}

// 0 merged cleanly, 1 with conflicts, 2 trouble (any exception).
int CommandMerge(const std::vector<std::string>& args, const std::optional<std::string>& output) {
  TAppDocument base;
  bool noBase = false;
  LoadSide(base, args[0], &noBase);
  TAppDocument ours;
  LoadSide(ours, args[1]);
  TAppDocument theirs;
  LoadSide(theirs, args[2]);
  TMergedOutline merged = MergeOutlines(noBase ? nullptr : &base.Groups, ours, theirs.Groups);
  TAppDocument result;
  result.Groups = std::move(merged.Groups);
  result.CurrentGroup = merged.CurrentGroup;
  result.CurrentItem = merged.CurrentItem;
  if (output) {
    // A named output is a document of the user's: what it replaces is kept.
    Save(result, *output);
  } else {
    // Git's own temporary file: nothing to keep.
    result.SetFileName(args[1]);
    result.Save();
  }
  if (merged.Conflicts > 0)
    PrintError("Konfliktů: " + std::to_string(merged.Conflicts) + " (řádky začínající \"" +
               std::string(kConflictMarker) + "\").");
  return merged.Conflicts > 0 ? teFailure : teSuccess;
}

// diff's statuses: 0 the same, 1 different, 2 trouble. In git's form (path,
// then old and new file each with hash and mode) a difference is no failure.
int CommandDiff(const std::vector<std::string>& args) {
  const bool git = args.size() == 7;
  TAppDocument before;
  LoadSide(before, git ? args[1] : args[0]);
  TAppDocument after;
  LoadSide(after, git ? args[4] : args[1]);
  const std::string difference = DescribeDifference(before.Groups, after.Groups);
  TStreamSink sink(stdout);
  if (!difference.empty()) {
    sink.Write("--- " + (git ? "a/" + args[0] : args[0]) + "\n");
    sink.Write("+++ " + (git ? "b/" + args[0] : args[1]) + "\n");
    sink.Write(difference);
  }
  sink.Finish();
  return difference.empty() || git ? teSuccess : teFailure;
}

struct TCommand {
  std::string_view name;
  std::size_t argumentCount;
  void (*run)(const std::vector<std::string>&);
};

constexpr TCommand kCommands[] = {
    {"new", 1, CommandNew},           {"convert", 2, CommandConvert}, {"dump", 1, CommandDump},
    {"versions", 1, CommandVersions}, {"restore", 3, CommandRestore},
};

struct TCommandLine {
  bool help = false;
  std::optional<TExportFormat> format;
  std::int32_t group = 0;  // 1-based; 0 for none
  std::int32_t page = 0;
  bool exportOption = false;
  bool version = false;
  TSearchOptions search;
  bool searchOption = false;
  std::optional<std::string> output;
  bool strict = false;
  std::vector<std::string> words;
};

std::int32_t PositiveNumber(const std::string& option, const std::string& value) {
  std::int32_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9' || number > 100'000'000) {
      number = 0;
      break;
    }
    number = number * 10 + (c - '0');
  }
  if (number <= 0) throw EUsageError("Přepínač \"" + option + "\" chce kladné číslo.");
  return number;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& commandLine) {
  TCommandLine line;
  bool options = true;
  for (std::size_t i = 1; i < commandLine.size(); ++i) {
    const std::string& arg = commandLine[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      line.help = true;
    } else if (options && (arg == "-v" || arg == "--version")) {
      line.version = true;
    } else if (options && (arg == "--case" || arg == "--diacritics")) {
      (arg == "--case" ? line.search.MatchCase : line.search.MatchDiacritics) = true;
      line.searchOption = true;
    } else if (options && (arg == "--format" || arg == "--group" || arg == "--page")) {
      if (i + 1 >= commandLine.size())
        throw EUsageError("Přepínač \"" + arg + "\" potřebuje hodnotu.");
      const std::string& value = commandLine[++i];
      line.exportOption = true;
      if (arg == "--format") {
        line.format = ExportFormatFromName(value);
        if (!line.format || value == "htm")
          throw EUsageError("Neznámý formát \"" + value + "\" (txt, md, html, opml, pdf).");
      } else {
        (arg == "--group" ? line.group : line.page) = PositiveNumber(arg, value);
      }
    } else if (options && arg == "-o") {
      if (i + 1 >= commandLine.size()) throw EUsageError("Přepínač -o potřebuje jméno souboru.");
      line.output = commandLine[++i];
    } else if (options && arg == "--strict") {
      line.strict = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      throw EUsageError("Neznámý přepínač \"" + arg + "\".");
    } else {
      line.words.push_back(arg);
    }
  }
  return line;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// One command's part of the usage: its synopsis, its description and the
// options that name it. Empty for a command the usage does not list.
std::string CommandHelp(std::string_view name) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < kUsage.size();) {
    const std::size_t end = kUsage.find('\n', start);
    lines.push_back(kUsage.substr(start, end - start));
    start = end + 1;
  }
  // A command's entry starts "  name", its further lines are indented deeper.
  const auto isEntry = [](std::string_view line) {
    return line.size() > 2 && line.substr(0, 2) == "  " && line[2] != ' ';
  };
  std::string synopsis;
  std::string description;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!isEntry(line) || line.substr(2, name.size()) != name ||
        (line.size() > 2 + name.size() && line[2 + name.size()] != ' '))
      continue;
    const std::size_t gap = line.find("  ", 2);
    synopsis = std::string(line.substr(2, gap == std::string_view::npos ? line.npos : gap - 2));
    if (gap != std::string_view::npos)
      description = std::string(line.substr(line.find_first_not_of(' ', gap))) + "\n";
    for (++i; i < lines.size() && !IsBlank(lines[i]) && !isEntry(lines[i]); ++i)
      description += std::string(lines[i].substr(lines[i].find_first_not_of(' '))) + "\n";
    break;
  }
  if (synopsis.empty()) return {};
  std::string options;
  const std::string mark = std::string(name) + ": ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!isEntry(lines[i]) || lines[i][2] != '-' || lines[i].find(mark) == std::string_view::npos)
      continue;
    options += std::string(lines[i]) + "\n";
    for (; i + 1 < lines.size() && !IsBlank(lines[i + 1]) && !isEntry(lines[i + 1]); ++i)
      options += std::string(lines[i + 1]) + "\n";
  }
  if (!description.empty() && description[0] >= 'a' && description[0] <= 'z')
    description[0] = static_cast<char>(description[0] - 'a' + 'A');
  std::string text = "Použití: folion-tool " + synopsis + "\n\n" + description;
  if (!options.empty()) text += "\nPřepínače:\n" + options;
  return text;
}

constexpr std::string_view kVersion = "folion-tool " FOLION_VERSION "\n";

// Through the console's own writer: Czech text on a Windows console too.
bool PrintOut(std::string_view text) {
  const bool written = WriteText(stdout, text);
  return std::fflush(stdout) == 0 && written;
}

void PrintError(std::string_view message) {
  std::string line(message);
  line += '\n';
  WriteText(stderr, line);
}

}  // namespace

int RunTool(int argc, char** argv) {
  try {
    const TCommandLine line = ParseCommandLine(CommandLineWords(argc, argv));
    if (line.help) {
      // A command's own help; for anything else, all of it.
      const std::string help = line.words.empty() ? std::string() : CommandHelp(line.words.front());
      return PrintOut(help.empty() ? kUsage : help) ? teSuccess : teFailure;
    }
    if (line.version) return PrintOut(kVersion) ? teSuccess : teFailure;
    if (line.words.empty()) throw EUsageError("Chybí příkaz.");

    const std::string& name = line.words.front();
    const std::vector<std::string> args(line.words.begin() + 1, line.words.end());
    if (line.strict && name != "import")
      throw EUsageError("Přepínač --strict patří jen k příkazu \"import\".");
    if (name == "find") {
      if (args.size() != 2) throw EUsageError("Chybný počet argumentů příkazu \"find\".");
      try {
        return CommandFind(args, line.search);
      } catch (const EUsageError&) {
        throw;
      } catch (const std::exception& e) {
        PrintError(e.what());
        return teUsage;
      }
    }
    if (name == "merge" || name == "diff") {
      if (line.output && name != "merge")
        throw EUsageError("Přepínač -o patří jen k příkazu \"merge\".");
      if (name == "merge" ? args.size() != 3 : args.size() != 2 && args.size() != 7)
        throw EUsageError("Chybný počet argumentů příkazu \"" + name + "\".");
      try {
        return name == "merge" ? CommandMerge(args, line.output) : CommandDiff(args);
      } catch (const std::bad_alloc&) {
        PrintError("Out of memory");
        return teUsage;
      } catch (const std::exception& e) {
        PrintError(e.what());
        return teUsage;
      }
    }
    if (line.output) throw EUsageError("Přepínač -o patří jen k příkazu \"merge\".");
    if (line.searchOption)
      throw EUsageError("Přepínače --case a --diacritics patří jen k příkazu \"find\".");
    if (name == "export") {
      if (args.size() != 2) throw EUsageError("Chybný počet argumentů příkazu \"export\".");
      if (line.page > 0 && line.group == 0) throw EUsageError("Přepínač --page chce i --group.");
      const std::optional<TExportFormat> format =
          line.format ? line.format : ExportFormatOfFile(args[1]);
      if (!format)
        throw EUsageError("Formát exportu nelze určit z přípony \"" + args[1] +
                          "\"; zadejte --format.");
      return CommandExport(args, *format, {line.group - 1, line.page - 1}, argc, argv);
    }
    if (line.exportOption)
      throw EUsageError("Přepínače --format, --group a --page patří jen k příkazu \"export\".");
    if (name == "import") {
      if (args.size() != 2) throw EUsageError("Chybný počet argumentů příkazu \"import\".");
      CommandImport(args, line.strict);
      return teSuccess;
    }
    for (const TCommand& command : kCommands) {
      if (command.name != name) continue;
      if (args.size() != command.argumentCount)
        throw EUsageError("Chybný počet argumentů příkazu \"" + name + "\".");
      command.run(args);
      return teSuccess;
    }
    throw EUsageError("Neznámý příkaz \"" + name + "\".");
  } catch (const EUsageError& e) {
    PrintError(e.what());
    WriteText(stderr, kUsage);
    return teUsage;
  } catch (const std::bad_alloc&) {
    PrintError("Out of memory");
    return teFailure;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return teFailure;
  }
}

}  // namespace folion
