// Search of the whole notebook (1,000 groups of 100 pages of 1 KiB, about
// 100 MB) beside its floor, one memchr scan of the same bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CodePage1250.h"
#include "TextSearch.h"

namespace {

using folion::TFLDGroup;
using folion::TFLDGroups;
using folion::TFLDItem;

constexpr int kGroups = 1000;
constexpr int kPages = 100;
constexpr std::size_t kPageBytes = 1024;

// Czech-looking words: letters in rough Czech proportions, about one in ten
// with a diacritic mark, lines of some 70 bytes ending in CR LF.
std::string Page(std::minstd_rand& random) {
  static const std::string letters = folion::Utf8ToCp1250(
      "eeeeeaaaaooooiiiinnnttttsssrrrlllvvvkkkdddpppmmmuuucchhzzjjybbgfíáéěřšžčýůú");
  std::string text;
  text.reserve(kPageBytes);
  std::size_t lineStart = 0;
  while (text.size() < kPageBytes) {
    const std::size_t length = 2 + random() % 8;
    for (std::size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
    if (text.size() - lineStart > 70) {
      text += "\r\n";
      lineStart = text.size();
    } else {
      text += ' ';
    }
  }
  text.resize(kPageBytes);
  return text;
}

// The word found once is in the middle page; the word found 10,000 times is
// in every tenth page. Neither comes out of the random letters, which never
// put "q" or "x" together.
const std::string kOnce = folion::Utf8ToCp1250("Quixotické");
const std::string kOften = folion::Utf8ToCp1250("xylofonů");

TFLDGroups& Notebook() {
  static TFLDGroups* groups = [] {
    auto* made = new TFLDGroups;
    std::minstd_rand random(42);
    for (int g = 0; g < kGroups; ++g) {
      auto group = std::make_unique<TFLDGroup>();
      group->Name = "Skupina " + std::to_string(g + 1);
      for (int p = 0; p < kPages; ++p) {
        auto item = std::make_unique<TFLDItem>();
        item->Name = "Strana " + std::to_string(p + 1);
        item->Text = Page(random);
        const int n = g * kPages + p;
        if (n % 10 == 0) item->Text.replace(500, kOften.size(), kOften);
        if (n == kGroups * kPages / 2 + 5) item->Text.replace(100, kOnce.size(), kOnce);
        group->Items.Add(std::move(item));
      }
      made->Add(std::move(group));
    }
    return made;
  }();
  return *groups;
}

std::size_t NotebookBytes() {
  std::size_t bytes = 0;
  const TFLDGroups& groups = Notebook();
  for (int g = 0; g < groups.Count(); ++g) {
    const TFLDGroup& group = groups.Get(g);
    bytes += group.Name.size() + group.Text.size();
    for (int p = 0; p < group.Items.Count(); ++p)
      bytes += group.Items.Get(p).Name.size() + group.Items.Get(p).Text.size();
  }
  return bytes;
}

// The same fields in the same order, each scanned by memchr for a byte that
// is nowhere in them.
void BM_ScanFloor(benchmark::State& state) {
  const TFLDGroups& groups = Notebook();
  for (auto _ : state) {
    std::size_t found = 0;
    for (int g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      found += std::memchr(group.Name.data(), 1, group.Name.size()) != nullptr;
      found += std::memchr(group.Text.data(), 1, group.Text.size()) != nullptr;
      for (int p = 0; p < group.Items.Count(); ++p) {
        const TFLDItem& item = group.Items.Get(p);
        found += std::memchr(item.Name.data(), 1, item.Name.size()) != nullptr;
        found += std::memchr(item.Text.data(), 1, item.Text.size()) != nullptr;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NotebookBytes()));
}

// The floor again, with the look-ahead the search uses: the next page's
// record and text are asked for while one page is scanned.
void BM_ScanFloorLookAhead(benchmark::State& state) {
  const TFLDGroups& groups = Notebook();
  for (auto _ : state) {
    std::size_t found = 0;
    for (int g = 0; g < groups.Count(); ++g) {
      const TFLDGroup& group = groups.Get(g);
      found += std::memchr(group.Name.data(), 1, group.Name.size()) != nullptr;
      found += std::memchr(group.Text.data(), 1, group.Text.size()) != nullptr;
      const int pages = group.Items.Count();
      for (int p = 0; p < pages; ++p) {
        const TFLDItem& item = group.Items.Get(p);
        if (p + 2 < pages) {
          const auto* record = reinterpret_cast<const char*>(&group.Items.Get(p + 2));
          __builtin_prefetch(record);
          __builtin_prefetch(record + sizeof(TFLDItem) - 1);
        }
        if (p + 1 < pages) {
          const std::string& next = group.Items.Get(p + 1).Text;
          for (std::size_t at = 0; at < next.size() && at < 1024; at += 64)
            __builtin_prefetch(next.data() + at);
        }
        found += std::memchr(item.Name.data(), 1, item.Name.size()) != nullptr;
        found += std::memchr(item.Text.data(), 1, item.Text.size()) != nullptr;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NotebookBytes()));
}

// Argument 0: the word found once; 1: the word found 10,000 times. The
// pattern is typed in lower case without its marks; the second argument
// says whether case and diacritics are ignored (0) or matched (1, the word as
// it is written).
void BM_FindInNotebook(benchmark::State& state) {
  const TFLDGroups& groups = Notebook();
  const bool often = state.range(0) == 1;
  const bool exact = state.range(1) == 1;
  const std::string pattern =
      exact ? (often ? kOften : kOnce) : (often ? "xylofonu" : "quixoticke");
  const folion::TSearchOptions options{exact, exact};
  std::size_t hits = 0, extra = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    const std::vector<folion::TSearchHit> found = folion::FindInNotebook(groups, pattern, options);
    extra = mallinfo2().uordblks - before;
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["extra_memory_KB"] = static_cast<double>(extra) / 1024;
  state.counters["extra_memory_share"] =
      static_cast<double>(extra) / static_cast<double>(NotebookBytes());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NotebookBytes()));
}

// The same search in the steps the window takes (4 MiB of text each),
// to show what stepping adds.
void BM_FindInNotebookStepwise(benchmark::State& state) {
  const TFLDGroups& groups = Notebook();
  std::size_t hits = 0;
  for (auto _ : state) {
    folion::TNotebookSearch search(groups, "xylofonu", {});
    std::vector<folion::TSearchHit> found;
    while (search.Step(found, 4 << 20)) {
    }
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NotebookBytes()));
}

// The time to the first hit of a search that is then abandoned: what the
// window waits for before it can show something.
void BM_FirstStep(benchmark::State& state) {
  const TFLDGroups& groups = Notebook();
  for (auto _ : state) {
    folion::TNotebookSearch search(groups, "xylofonu", {});
    std::vector<folion::TSearchHit> found;
    search.Step(found, 4 << 20);
    benchmark::DoNotOptimize(found.data());
  }
}

// One page of 20,000 lines each holding "cervena" 10 times (about 2.8 MB,
// 200,000 hits), as a hit list prints it: each hit with the line around it.
// Argument: the number of lines; the second says whether each line is found
// from the hit before (1, the cursor) or from the top of the page (0, which
// grows with the square of the page and is run only on a short one).
void BM_LinesOfManyHits(benchmark::State& state) {
  const auto lineCount = static_cast<int>(state.range(0));
  const bool cursor = state.range(1) == 1;
  std::string page;
  for (int line = 0; line < lineCount; ++line) {
    for (int hit = 0; hit < 10; ++hit) page += "cervena barva ";
    page += "\r\n";
  }
  const folion::TMatcher matcher("cervena", {});
  std::vector<folion::TSearchHit> hits;
  folion::FindInField(matcher, page, 0, 0, folion::sfText, hits);
  for (auto _ : state) {
    std::size_t bytes = 0;
    folion::TLineCursor lines(page);
    for (const folion::TSearchHit& hit : hits) {
      const folion::TLine line = cursor ? lines.At(hit.Offset) : folion::LineAt(page, hit.Offset);
      bytes += line.End - line.Start;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["hits"] = static_cast<double>(hits.size());
  state.counters["page_KB"] = static_cast<double>(page.size()) / 1024;
}

BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloorLookAhead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInNotebook)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindInNotebookStepwise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesOfManyHits)
    ->Args({20000, 1})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
