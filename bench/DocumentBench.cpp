// Load and Save of the document core beside their floors: the same bytes
// read with one large read, and written with one large write plus fsync.
//
//   folion_bench_document                     the benchmarks
//   folion_bench_document --load-peak FILE    (internal) loads FILE in this
//                                             fresh process and prints the
//                                             peak memory before and after
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "AppDocument.h"
#include "ChildProcess.h"
#include "ScratchFolder.h"

namespace {

using folion::TAppDocument;
using folion::TFLDGroup;
using folion::TFLDItem;
using folion::bench::ReadAll;

struct Shape {
  int groups;
  int pages;
  std::size_t textBytes;
};

// Range arguments of the benchmarks.
constexpr int kSmall = 0;  // one group of 100 pages of 1 KiB
constexpr int kLarge = 1;  // 1,000 groups of 100 pages of 1 KiB, about 100 MB

Shape ShapeOf(int which) { return which == kLarge ? Shape{1000, 100, 1024} : Shape{1, 100, 1024}; }

void Fill(TAppDocument& document, const Shape& shape) {
  std::minstd_rand random(42);
  std::uniform_int_distribution<int> letter('a', 'z');
  document.Groups.Clear();
  for (int g = 0; g < shape.groups; ++g) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Skupina " + std::to_string(g + 1);
    group->Expanded = g % 3 == 0;
    for (int p = 0; p < shape.pages; ++p) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = "Strana " + std::to_string(p + 1);
      item->Text.resize(shape.textBytes);
      for (char& c : item->Text) c = static_cast<char>(letter(random));
      item->SelStart = p;
      group->Items.Add(std::move(item));
    }
    document.Groups.Add(std::move(group));
  }
  document.CurrentGroup = 0;
  document.CurrentItem = 0;
}

// One folder for the run, with a saved document of each shape.
class Files {
 public:
  static Files& Get() {
    static Files files;
    return files;
  }
  const std::string& Document(int which) {
    auto& path = documents_[which];
    if (path.empty()) {
      path = folder_.Path(which == kLarge ? "large.fld" : "small.fld");
      TAppDocument document;
      Fill(document, ShapeOf(which));
      document.SetFileName(path);
      document.Save();
    }
    return path;
  }
  std::string Scratch(const char* name) const { return folder_.Path(name); }

 private:
  Files() = default;
  folion::bench::TScratchFolder folder_;
  std::map<int, std::string> documents_;
};

// Memory conditions of a load, the second argument of the load benchmarks.
// Warm: the process already holds the memory the load fills (a buffer
// touched before, or the heap a previous load freed). Fresh: every page
// must come from the kernel first, as in a newly started program.
constexpr int kWarm = 0;
constexpr int kFresh = 1;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void BM_Load(benchmark::State& state) {
  const std::string& path = Files::Get().Document(static_cast<int>(state.range(0)));
  const bool fresh = state.range(1) == kFresh;
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    auto document = std::make_unique<TAppDocument>();
    document->SetFileName(path);
    const auto start = Clock::now();
    document->Load();
    const auto stop = Clock::now();
    state.SetIterationTime(Seconds(start, stop));
    benchmark::DoNotOptimize(document->Groups.Count());
    document.reset();
    if (fresh) ::malloc_trim(0);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

// The floor of a load: the file's bytes in one read into one buffer.
void BM_LoadFloor(benchmark::State& state) {
  const std::string& path = Files::Get().Document(static_cast<int>(state.range(0)));
  const bool fresh = state.range(1) == kFresh;
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  auto buffer = std::make_unique<char[]>(size);  // zeroed, so touched: warm
  for (auto _ : state) {
    if (fresh) {
      buffer.reset();
      ::malloc_trim(0);
      buffer = std::make_unique_for_overwrite<char[]>(size);
    }
    const auto start = Clock::now();
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(handle, &st);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(handle, buffer.get() + done, size - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(handle);
    const auto stop = Clock::now();
    state.SetIterationTime(Seconds(start, stop));
    if (done != size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void BM_Save(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  TAppDocument document;
  Fill(document, ShapeOf(which));
  document.SetFileName(Files::Get().Scratch(which == kLarge ? "save-large.fld" : "save-small.fld"));
  document.Save();
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(document.FileName));
  for (auto _ : state) document.Save();
  state.SetBytesProcessed(state.iterations() * size);
}

// Writes all bytes (one write unless the system takes fewer), fsyncs and
// closes the handle; false when any of it failed.
bool WriteAllAndSync(int handle, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  const bool synced = ::fsync(handle) == 0;
  ::close(handle);
  return done == bytes.size() && synced;
}

// The floor of a save: the same bytes in one write, then fsync.
void BM_SaveFloor(benchmark::State& state) {
  const std::string bytes = ReadAll(Files::Get().Document(static_cast<int>(state.range(0))));
  const std::string path = Files::Get().Scratch("floor.bin");
  for (auto _ : state) {
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written = WriteAllAndSync(handle, bytes);
    if (!written) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// What replacing a file safely costs the file system by itself: the same
// bytes in one write to a new file, fsync, rename over the target.
void BM_SaveReplaceFloor(benchmark::State& state) {
  const std::string bytes = ReadAll(Files::Get().Document(static_cast<int>(state.range(0))));
  const std::string path = Files::Get().Scratch("replace.bin");
  const std::string temp = Files::Get().Scratch(".replace.bin.tmp");
  for (auto _ : state) {
    const int handle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool written = WriteAllAndSync(handle, bytes);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

int MeasureLoadPeak(const char* path) {
  using folion::bench::PeakResident;
  TAppDocument document;
  document.SetFileName(path);
  const long before = PeakResident();
  document.Load();
  const long after = PeakResident();
  std::printf("%ld %ld\n", before, after);
  return document.Groups.Count() > 0 ? 0 : 1;
}

// Peak memory of a load in a fresh process, above that process's baseline,
// as a multiple of the file's size.
void BM_LoadPeakMemory(benchmark::State& state) {
  const std::string& path = Files::Get().Document(static_cast<int>(state.range(0)));
  const double size = static_cast<double>(std::filesystem::file_size(path));
  double growth = 0;
  for (auto _ : state) {
    const std::optional<std::string> out = folion::bench::RunSelf({"--load-peak", path});
    long before = 0, after = 0;
    if (!out || std::sscanf(out->c_str(), "%ld %ld", &before, &after) != 2)
      return state.SkipWithError("measuring child failed");
    growth = static_cast<double>(after - before);
  }
  state.counters["file_MB"] = size / 1e6;
  state.counters["peak_growth_MB"] = growth / 1e6;
  state.counters["peak_per_file_byte"] = growth / size;
}

BENCHMARK(BM_Load)
    ->ArgsProduct({{kSmall, kLarge}, {kWarm, kFresh}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor)
    ->ArgsProduct({{kSmall, kLarge}, {kWarm, kFresh}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloor)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReplaceFloor)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPeakMemory)->Arg(kLarge)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-peak") return MeasureLoadPeak(argv[2]);
  // Freed memory stays with the process unless a benchmark trims it, so that
  // the warm runs measure the loader rather than the kernel's page faults.
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
