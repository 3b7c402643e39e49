// Export and import of the 1,000 x 100 x 1 KiB notebook beside their floors:
// each export against writing its bytes with one write plus fsync, each
// import against Folion's own open of the same notebook's .fld.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "AppDocument.h"
#include "CodePage1250.h"
#include "ExchangeFiles.h"
#include "ScratchFolder.h"

namespace {

using namespace folion;
using bench::ReadAll;

// 1,000 groups of 100 pages, each 1 KiB of text in lines of 64 characters,
// some of them Czech letters.
void Fill(TFLDGroups& groups, int groupCount) {
  std::minstd_rand random(42);
  const std::string letters = Utf8ToCp1250("abcdefghijklmnopqrstuvwxyz čšřžýáíéů");
  std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
  for (int g = 0; g < groupCount; ++g) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Skupina " + std::to_string(g + 1);
    for (int p = 0; p < 100; ++p) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = "Strana " + std::to_string(p + 1);
      item->Text.resize(1024);
      for (std::size_t i = 0; i < item->Text.size(); ++i)
        item->Text[i] = i % 66 == 64 ? '\r' : i % 66 == 65 ? '\n' : letters[letter(random)];
      group->Items.Add(std::move(item));
    }
    groups.Add(std::move(group));
  }
}

class Files {
 public:
  static Files& Get() {
    static Files files;
    return files;
  }
  const TFLDGroups& Notebook() {
    if (notebook_.Count() == 0) Fill(notebook_, 1000);
    return notebook_;
  }
  std::string Scratch(const std::string& name) const { return folder_.Path(name); }
  // The notebook in a format, written once.
  const std::string& Exported(TExportFormat format) {
    std::string& path = exported_[static_cast<int>(format)];
    if (path.empty()) {
      path = Scratch("notebook." + std::string(ExportFormatName(format)));
      ExportFile(format, Notebook(), "Poznámky", {}, path);
    }
    return path;
  }
  const std::string& Native() {
    if (native_.empty()) {
      native_ = Scratch("notebook.fld");
      TAppDocument document;
      document.Groups.Clear();
      for (std::int32_t g = 0; g < Notebook().Count(); ++g)
        document.Groups.Add(CloneGroup(Notebook().Get(g)));
      document.SetFileName(native_);
      document.Save();
    }
    return native_;
  }
  // The same notebook as a CherryTree and a TreeLine file would hold it.
  const std::string& Peer(TImportFormat format);

 private:
  Files() = default;
  bench::TScratchFolder folder_;
  TFLDGroups notebook_;
  std::map<int, std::string> exported_;
  std::map<int, std::string> peers_;
  std::string native_;
};

std::string Xml(std::string_view bytes) {
  std::string out;
  for (const char c : Cp1250ToUtf8(bytes)) {
    if (c == '<')
      out += "&lt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c != '\r')
      out += c;
  }
  return out;
}

std::string Json(std::string_view bytes) {
  std::string out;
  for (const char c : Cp1250ToUtf8(bytes)) {
    if (c == '\n')
      out += "<br />\\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

const std::string& Files::Peer(TImportFormat format) {
  std::string& path = peers_[static_cast<int>(format)];
  if (!path.empty()) return path;
  const TFLDGroups& groups = Notebook();
  std::string bytes;
  int uid = 0;
  if (format == TImportFormat::CherryTree) {
    path = Scratch("notebook.ctd");
    bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cherrytree>\n<bookmarks list=\"\"/>\n";
    for (std::int32_t g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      bytes += "<node name=\"" + Xml(group.Name) + "\" unique_id=\"" + std::to_string(++uid) +
               "\" prog_lang=\"custom-colors\"><rich_text>" + Xml(group.Text) + "</rich_text>\n";
      for (std::int32_t i = 0; i < group.Items.Count(); ++i)
        bytes += "<node name=\"" + Xml(group.Items.Get(i).Name) + "\" unique_id=\"" +
                 std::to_string(++uid) + "\" prog_lang=\"custom-colors\"><rich_text>" +
                 Xml(group.Items.Get(i).Text) + "</rich_text></node>\n";
      bytes += "</node>\n";
    }
    bytes += "</cherrytree>\n";
  } else {
    path = Scratch("notebook.trln");
    std::string nodes;
    std::string top;
    const auto node = [&](const std::string& name, const std::string& text,
                          const std::string& children) {
      const std::string id = "u" + std::to_string(++uid);
      if (!nodes.empty()) nodes += ",\n";
      nodes += "{\"children\":[" + children + "],\"data\":{\"Name\":\"" + Json(name) +
               "\",\"Text\":\"" + Json(text) + "\"},\"format\":\"LONG_TEXT\",\"uid\":\"" + id +
               "\"}";
      return id;
    };
    for (std::int32_t g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      std::string children;
      for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
        if (!children.empty()) children += ",";
        children += "\"" + node(group.Items.Get(i).Name, group.Items.Get(i).Text, {}) + "\"";
      }
      if (!top.empty()) top += ",";
      top += "\"" + node(group.Name, group.Text, children) + "\"";
    }
    bytes =
        "{\"formats\":[{\"fields\":[{\"fieldname\":\"Name\",\"fieldtype\":\"Text\"},"
        "{\"fieldname\":\"Text\",\"fieldtype\":\"Text\"}],\"formatname\":\"LONG_TEXT\","
        "\"titleline\":\"{*Name*}\"}],\n\"nodes\":[" +
        nodes + "],\n\"properties\":{\"tlversion\":\"3.1.5\",\"topnodes\":[" + top + "]}}\n";
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

constexpr TExportFormat kTextFormats[] = {TExportFormat::Text, TExportFormat::Markdown,
                                          TExportFormat::Html, TExportFormat::Opml};

void BM_Export(benchmark::State& state) {
  const TExportFormat format = kTextFormats[state.range(0)];
  const TFLDGroups& groups = Files::Get().Notebook();
  const std::string path = Files::Get().Scratch("out." + std::string(ExportFormatName(format)));
  for (auto _ : state) ExportFile(format, groups, "Poznámky", {}, path);
  state.SetLabel(std::string(ExportFormatName(format)));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The floor: the export's own bytes in one write and fsync.
void BM_ExportFloor(benchmark::State& state) {
  const TExportFormat format = kTextFormats[state.range(0)];
  const std::string bytes = ReadAll(Files::Get().Exported(format));
  const std::string path = Files::Get().Scratch("floor.bin");
  for (auto _ : state) {
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written =
        ::write(handle, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(handle) == 0;
    ::close(handle);
    if (!written) state.SkipWithError("write failed");
  }
  state.SetLabel(std::string(ExportFormatName(format)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

class TNullSink final : public TExportSink {
 public:
  void Write(std::string_view bytes) override { Size += bytes.size(); }
  std::size_t Size = 0;
};

// The conversion alone: the same export into a sink that only counts.
void BM_ExportConvert(benchmark::State& state) {
  const TExportFormat format = kTextFormats[state.range(0)];
  const TFLDGroups& groups = Files::Get().Notebook();
  std::size_t size = 0;
  for (auto _ : state) {
    TNullSink sink;
    WriteTextExport(format, groups, "Poznámky", {}, sink);
    size = sink.Size;
  }
  state.SetLabel(std::string(ExportFormatName(format)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// PDF of range(0) groups (100 pages of notes each): printed pages a second,
// and how far the peak memory rose over the notebook already held.
void BM_ExportPdf(benchmark::State& state) {
  TFLDGroups groups;
  Fill(groups, static_cast<int>(state.range(0)));
  const long before = PeakKiB();
  int pages = 0;
  for (auto _ : state) {
    TNullSink sink;
    pages = WritePdfExport(groups, "Poznámky", {}, sink);
  }
  state.counters["pages"] = pages;
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["peak_rise_MiB"] = static_cast<double>(PeakKiB() - before) / 1024.0;
}

const std::string& ImportPath(TImportFormat format) {
  return format == TImportFormat::Opml ? Files::Get().Exported(TExportFormat::Opml)
                                       : Files::Get().Peer(format);
}

const char* ImportLabel(TImportFormat format) {
  return format == TImportFormat::Opml         ? "opml"
         : format == TImportFormat::CherryTree ? "ctd"
                                               : "trln";
}

void BM_OpenFld(benchmark::State& state) {
  const std::string& path = Files::Get().Native();
  for (auto _ : state) {
    TAppDocument document;
    document.SetFileName(path);
    document.Load();
    benchmark::DoNotOptimize(document.Groups.Count());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_Import(benchmark::State& state) {
  const auto format = static_cast<TImportFormat>(state.range(0));
  const std::string& path = ImportPath(format);
  for (auto _ : state) {
    TImportResult result = ImportFile(path);
    if (result.Groups.Count() != 1000) state.SkipWithError("wrong import");
  }
  state.SetLabel(ImportLabel(format));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// A JSON reader that drops every event: the streaming reader's own floor.
struct TNullSax final : nlohmann::json_sax<nlohmann::json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

// The floors of an import: the file read alone (/0), and Qt's parser alone
// over the bytes already read (/N: the format), doing nothing with what it
// reads: every XML token read and dropped, the JSON document built; /5 the
// .trln through nlohmann's streaming reader, every event dropped.
void BM_ImportFloor(benchmark::State& state) {
  const auto format = static_cast<TImportFormat>(state.range(0) == 0   ? 2
                                                 : state.range(0) == 5 ? 4
                                                                       : state.range(0));
  const std::string& path = ImportPath(format);
  const std::string bytes = ReadAll(path);
  const QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (auto _ : state) {
    if (state.range(0) == 0) {
      // One read of the whole file, as the import's own read does.
      const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      std::string read(bytes.size(), '\0');
      const bool ok = ::read(handle, read.data(), read.size()) == static_cast<ssize_t>(read.size());
      ::close(handle);
      if (!ok) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(read.data());
    } else if (state.range(0) == 5) {
      TNullSax sax;
      if (!nlohmann::json::sax_parse(bytes, &sax)) state.SkipWithError("not JSON");
    } else if (format == TImportFormat::TreeLine) {
      const QJsonDocument document = QJsonDocument::fromJson(data);
      if (!document.isObject()) state.SkipWithError("not JSON");
    } else {
      QXmlStreamReader reader(data);
      std::int64_t tokens = 0;
      while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
      }
      if (reader.hasError()) state.SkipWithError("not XML");
      benchmark::DoNotOptimize(tokens);
    }
  }
  state.SetLabel(state.range(0) == 0   ? "read"
                 : state.range(0) == 5 ? "trln nlohmann sax"
                                       : ImportLabel(format));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(BM_Export)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFloor)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportConvert)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPdf)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)
    ->Arg(static_cast<int>(TImportFormat::Opml))
    ->Arg(static_cast<int>(TImportFormat::CherryTree))
    ->Arg(static_cast<int>(TImportFormat::TreeLine))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFloor)
    ->Arg(0)
    ->Arg(static_cast<int>(TImportFormat::Opml))
    ->Arg(static_cast<int>(TImportFormat::CherryTree))
    ->Arg(static_cast<int>(TImportFormat::TreeLine))
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The PDF writer's fonts need a GUI application, not a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
