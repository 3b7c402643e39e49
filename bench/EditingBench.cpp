// The editing layer's costs: undo and redo of a large delete, a keystroke
// with the history on, and what a long typing history holds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "AppDocument.h"
#include "DocumentEditor.h"

namespace folion {
namespace {

// One group of the given pages, each with a 1 KiB text, and a second group.
void FillGroup(TAppDocument& document, int pages) {
  document.Groups.Clear();
  auto group = std::make_unique<TFLDGroup>();
  group->Name = "big";
  for (int i = 0; i < pages; ++i) {
    auto page = std::make_unique<TFLDItem>();
    page->Name = "page " + std::to_string(i);
    page->Text.assign(1024, 'a');
    group->Items.Add(std::move(page));
  }
  document.Groups.Add(std::move(group));
  auto other = std::make_unique<TFLDGroup>();
  other->Name = "other";
  document.Groups.Add(std::move(other));
  document.CurrentGroup = 0;
  document.CurrentItem = -1;
}

void BM_UndoDeleteGroup(benchmark::State& state) {
  TAppDocument document;
  FillGroup(document, static_cast<int>(state.range(0)));
  TDocumentEditor editor(document);
  editor.Delete({0, -1});
  for (auto _ : state) {
    editor.Undo();
    state.PauseTiming();
    editor.Redo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoDeleteGroup)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RedoDeleteGroup(benchmark::State& state) {
  TAppDocument document;
  FillGroup(document, static_cast<int>(state.range(0)));
  TDocumentEditor editor(document);
  editor.Delete({0, -1});
  editor.Undo();
  for (auto _ : state) {
    editor.Redo();
    state.PauseTiming();
    editor.Undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RedoDeleteGroup)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One typed character at the end of an N-byte record, merged into the
// typing step as the text box's reports are.
void BM_TypeWithHistory(benchmark::State& state) {
  TAppDocument document;
  FillGroup(document, 1);
  TFLDItem& page = document.Groups.Get(0).Items.Get(0);
  page.Text.assign(static_cast<std::size_t>(state.range(0)), 'a');
  document.CurrentItem = 0;
  TDocumentEditor editor(document);
  for (auto _ : state) {
    editor.ReplaceText(
        {{0, 0}, static_cast<std::int32_t>(page.Text.size()), 0, "x", TTextInput::tiTyping});
    benchmark::DoNotOptimize(page.Text.back());
  }
  state.counters["steps"] = static_cast<double>(editor.StepCount());
}
BENCHMARK(BM_TypeWithHistory)->Arg(10 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// 10,000 typing steps (a pause after each character), and the bytes the
// history holds for them.
void BM_TypingHistoryMemory(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  std::size_t held = 0;
  for (auto _ : state) {
    TAppDocument document;
    FillGroup(document, 1);
    document.CurrentItem = 0;
    TDocumentEditor editor(document);
    auto now = std::chrono::steady_clock::time_point{};
    editor.SetClock([&now] { return now; });
    for (int i = 0; i < steps; ++i) {
      now += std::chrono::seconds(2);
      editor.ReplaceText({{0, 0}, i, 0, "x", TTextInput::tiTyping});
    }
    held = editor.HistoryBytes();
    benchmark::DoNotOptimize(held);
  }
  state.counters["history_bytes"] = static_cast<double>(held);
  state.counters["bytes_per_step"] = static_cast<double>(held) / steps;
}
BENCHMARK(BM_TypingHistoryMemory)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace folion

BENCHMARK_MAIN();
