// Three-way merge of two large notebooks that both changed a few pages.
//
//   folion_bench_merge                       the benchmarks
//   folion_bench_merge --merge-peak          (internal) builds the three
//       documents, merges them and prints the peak resident size before and
//       after the merge
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "AppDocument.h"
#include "ChildProcess.h"
#include "OutlineMerge.h"

namespace {

using folion::TAppDocument;
using folion::TFLDGroup;
using folion::TFLDGroups;
using folion::TFLDItem;

constexpr int kGroups = 1000;
constexpr int kPages = 100;
// 1 KiB of text per page, in lines of 62 letters.
constexpr int kLines = 16;
constexpr int kLineLetters = 62;
// Pages changed on each side: 50 + 50, a line in the middle of each.
constexpr int kChangedPerSide = 50;

void Fill(TFLDGroups& groups) {
  std::minstd_rand random(42);
  std::uniform_int_distribution<int> letter('a', 'z');
  for (int g = 0; g < kGroups; ++g) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Skupina " + std::to_string(g + 1);
    for (int p = 0; p < kPages; ++p) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = "Strana " + std::to_string(p + 1);
      for (int l = 0; l < kLines; ++l) {
        for (int c = 0; c < kLineLetters; ++c) item->Text += static_cast<char>(letter(random));
        item->Text += "\r\n";
      }
      group->Items.Add(std::move(item));
    }
    groups.Add(std::move(group));
  }
}

void Copy(const TFLDGroups& from, TFLDGroups& to) {
  for (std::int32_t g = 0; g < from.Count(); ++g) to.Add(folion::CloneGroup(from.Get(g)));
}

// Changes one line of kChangedPerSide pages spread over the outline; side 0
// and 1 change different pages.
void Change(TFLDGroups& groups, int side) {
  for (int n = 0; n < kChangedPerSide; ++n) {
    const int page = (n * 2 + side) * (kGroups * kPages / (2 * kChangedPerSide));
    std::string& text = groups.Get(page / kPages).Items.Get(page % kPages).Text;
    text.replace(static_cast<std::size_t>(kLines / 2 * (kLineLetters + 2)), 5,
                 side == 0 ? "OURS!" : "THEIR");
  }
}

struct Documents {
  TFLDGroups base;
  TAppDocument ours;
  TFLDGroups theirs;

  Documents() {
    Fill(base);
    Copy(base, ours.Groups);
    Copy(base, theirs);
    Change(ours.Groups, 0);
    Change(theirs, 1);
    ours.CurrentGroup = 0;
    ours.CurrentItem = 0;
  }
  static Documents& Get() {
    static Documents documents;
    return documents;
  }
};

void BM_MergeLarge(benchmark::State& state) {
  Documents& d = Documents::Get();
  std::int32_t merged = 0;
  for (auto _ : state) {
    folion::TMergedOutline result = folion::MergeOutlines(&d.base, d.ours, d.theirs);
    merged = result.Merged;
    benchmark::DoNotOptimize(result.Groups);
  }
  if (merged != kChangedPerSide) state.SkipWithError("the merge took other pages than changed");
  state.counters["merged_records"] = merged;
}

int MeasureMergePeak() {
  using folion::bench::PeakResident;
  const long start = PeakResident();
  Documents documents;
  const long loaded = PeakResident();
  folion::TMergedOutline result =
      folion::MergeOutlines(&documents.base, documents.ours, documents.theirs);
  const long merged = PeakResident();
  std::printf("%ld %ld %ld\n", start, loaded, merged);
  return result.Conflicts == 0 ? 0 : 1;
}

// Peak memory of the merge in a fresh process: the whole process's growth
// with the merge, as a multiple of its growth with the three documents alone.
void BM_MergePeakMemory(benchmark::State& state) {
  double documents = 0;
  double withMerge = 0;
  for (auto _ : state) {
    const std::optional<std::string> out = folion::bench::RunSelf({"--merge-peak"});
    long start = 0, loaded = 0, merged = 0;
    if (!out || std::sscanf(out->c_str(), "%ld %ld %ld", &start, &loaded, &merged) != 3)
      return state.SkipWithError("measuring child failed");
    documents = static_cast<double>(loaded - start);
    withMerge = static_cast<double>(merged - start);
  }
  state.counters["documents_MB"] = documents / 1e6;
  state.counters["with_merge_MB"] = withMerge / 1e6;
  state.counters["peak_per_documents"] = withMerge / documents;
}

BENCHMARK(BM_MergeLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--merge-peak") return MeasureMergePeak();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
