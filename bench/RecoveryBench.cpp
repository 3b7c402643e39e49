// What recovery costs: a keystroke with the journal on and off (with its
// 99th percentile), the journal's writing per record, the replay of 100,000
// records and what keeping a version adds to a save of the 100 MB document.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DocumentEditor.h"
#include "EditJournal.h"
#include "FileIdentity.h"
#include "Journal.h"
#include "VersionStore.h"

namespace {

namespace fs = std::filesystem;
using namespace folion;
using Clock = std::chrono::steady_clock;

fs::path Scratch() {
  static const fs::path path = [] {
    fs::path p =
        fs::temp_directory_path() / ("folion-recovery-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return path;
}

// Bytes this process has caused to be written to storage so far
// (/proc/self/io's write_bytes; 0 where there is none).
double WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "write_bytes:") return value;
  return 0;
}

void Fill(TAppDocument& document, int groups, int pages, std::size_t textBytes) {
  std::minstd_rand random(7);
  document.Groups.Clear();
  for (int g = 0; g < groups; ++g) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Skupina " + std::to_string(g + 1);
    for (int p = 0; p < pages; ++p) {
      auto item = std::make_unique<TFLDItem>();
      item->Name = "Strana " + std::to_string(p + 1);
      item->Text.resize(textBytes);
      for (char& c : item->Text) c = static_cast<char>('a' + random() % 26);
      group->Items.Add(std::move(item));
    }
    document.Groups.Add(std::move(group));
  }
  document.CurrentGroup = 0;
  document.CurrentItem = 0;
}

// Keystrokes into a 1 KiB page through the edit path; argument 1: with the journal.
void BM_Keystroke(benchmark::State& state) {
  const bool journalOn = state.range(0) == 1;
  TAppDocument doc;
  Fill(doc, 1, 100, 1024);
  TDocumentEditor editor(doc);
  const fs::path folder = Scratch() / "keystroke";
  fs::remove_all(folder);
  TRecoveryFolder recovery(folder.string());
  std::unique_ptr<TDocumentJournal> journal;
  if (journalOn) {
    journal = std::make_unique<TDocumentJournal>(editor, recovery, nullptr);
    journal->Restart({false, "(beze jména)", "", {}});
  }
  std::vector<double> times;
  times.reserve(1 << 20);
  std::int32_t at = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    editor.ReplaceText({{0, 0}, at, 0, "a", TTextInput::tiTyping});
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // Keep the page small; the text moves on like a line being typed.
    if (++at == 2048) {
      state.PauseTiming();
      editor.ReplaceText({{0, 0}, 0, at, "", TTextInput::tiSingle});
      at = 0;
      state.ResumeTiming();
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["p50_us"] = times[times.size() / 2];
  state.counters["p99_us"] = times[times.size() * 99 / 100];
  if (journal) journal->Flush();
}
BENCHMARK(BM_Keystroke)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The journal's own thread: encoding, writing and syncing, per record, when
// records arrive faster than the disk syncs.
void BM_JournalWritePerRecord(benchmark::State& state) {
  const fs::path folder = Scratch() / "writer";
  fs::remove_all(folder);
  TRecoveryFolder recovery(folder.string());
  TAppDocument doc;
  doc.New();
  TEdit edit;
  edit.Kind = TEditKind::ekReplaceText;
  edit.Group = 0;
  edit.Item = 0;
  edit.Bytes = "a";
  const std::string payload = EncodeEdit(edit, doc);
  std::string path;
  auto writer = recovery.Start({}, "", nullptr, path);
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) writer->Append(payload);
    writer->Flush();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["record_bytes"] = static_cast<double>(EncodeJournalRecord({0, 0, payload}).size());
}
BENCHMARK(BM_JournalWritePerRecord)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// 100,000 recorded keystrokes replayed onto the document they began on.
void BM_Replay100k(benchmark::State& state) {
  TAppDocument start;
  Fill(start, 10, 10, 1024);
  std::vector<TJournalRecord> records;
  {
    TAppDocument doc;
    Fill(doc, 10, 10, 1024);
    TEdit edit;
    edit.Kind = TEditKind::ekReplaceText;
    for (std::uint64_t i = 0; i < 100'000; ++i) {
      edit.Group = static_cast<std::int32_t>(i / 10'000);
      edit.Item = static_cast<std::int32_t>((i / 1000) % 10);
      edit.Offset = static_cast<std::int32_t>(i % 1000);
      edit.Bytes = "x";
      edit.SelStart = edit.Offset + 1;
      edit.Position = {edit.Group, edit.Item};
      records.push_back({i, 0, EncodeEdit(edit, doc)});
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    TAppDocument doc;
    Fill(doc, 10, 10, 1024);
    TDocumentEditor editor(doc);
    state.ResumeTiming();
    ReplayEdits(editor, records);
    benchmark::DoNotOptimize(doc.Groups.Get(9).Items.Get(9).Text.size());
  }
}
BENCHMARK(BM_Replay100k)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Save of the 100 MB document; argument 1: keeping the replaced file as a version.
void BM_SaveLarge(benchmark::State& state) {
  const bool keep = state.range(0) == 1;
  static TAppDocument doc;
  if (doc.Groups.Count() == 0) Fill(doc, 1000, 100, 1024);
  const std::string path = (Scratch() / "large.fld").string();
  doc.SetFileName(path);
  doc.Save();
  TVersionStore store((Scratch() / "versions").string());
  // What the window knows of the file it saved: its stat and the hash the
  // save worked out.
  TFileIdentity saved{platform::StatFile(path), doc.FileHash};
  doc.BeforeReplace = nullptr;
  double keepMs = 0;
  if (keep)
    doc.BeforeReplace = [&] {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(store.Keep(path, NowNs(), &saved));
      keepMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      // Not kept for long: 15 versions of 100 MB would fill the disk.
      for (const TKeptVersion& version : store.List(path)) fs::remove(version.Path);
    };
  for (auto _ : state) {
    doc.Save();
    saved = {platform::StatFile(path), doc.FileHash};
  }
  state.counters["keep_ms"] = keep ? keepMs / static_cast<double>(state.iterations()) : 0.0;
  doc.BeforeReplace = nullptr;
}
BENCHMARK(BM_SaveLarge)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first change after a load of the 100 MB document begins its journal:
// what the keystroke itself costs, and how long the journal's thread takes to
// copy and check the base before the first record is on the disk.
void BM_JournalStartLarge(benchmark::State& state) {
  static TAppDocument doc;
  if (doc.Groups.Count() == 0) Fill(doc, 1000, 100, 1024);
  const std::string path = (Scratch() / "start-large.fld").string();
  doc.SetFileName(path);
  doc.Save();
  TDocumentEditor editor(doc);
  const fs::path folder = Scratch() / "start";
  TRecoveryFolder recovery(folder.string());
  TDocumentJournal journal(editor, recovery, nullptr);
  const TFileIdentity identity = IdentityOfFile(path);
  double keystrokeMs = 0;
  double readyMs = 0;
  double written = 0;
  for (auto _ : state) {
    journal.Restart({true, path, path, identity});
    const double writtenBefore = WrittenBytes();
    const auto start = Clock::now();
    editor.ReplaceText({{0, 0}, 0, 0, "a", TTextInput::tiTyping});
    keystrokeMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    journal.Flush();
    readyMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    written += WrittenBytes() - writtenBefore;
    state.PauseTiming();
    editor.ReplaceText({{0, 0}, 0, 1, "", TTextInput::tiSingle});
    state.ResumeTiming();
  }
  journal.End();
  const auto n = static_cast<double>(state.iterations());
  state.counters["keystroke_ms"] = keystrokeMs / n;
  state.counters["base_ready_ms"] = readyMs / n;
  // What the base cost the disk: the whole document where it is copied,
  // next to nothing where the file system shares the bytes (a reflink).
  state.counters["written_mb"] = written / n / (1 << 20);
}
BENCHMARK(BM_JournalStartLarge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Scratch(), ignored);
  return 0;
}
