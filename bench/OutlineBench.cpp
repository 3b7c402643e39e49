// The outline editor's costs that grow with the document: rebuilding the
// tree, showing a long page, and a keystroke in a long page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>

#include "EditorHarness.h"
#include "QtBenchMain.h"
#include "TextCodec.h"

namespace folion {
namespace {

using bench::TEditorHarness;

// Lines of 78 letters and CR LF, cut to the size asked.
std::string PageText(std::size_t bytes) {
  std::string line(78, 'a');
  for (std::size_t i = 0; i < line.size(); i += 7) line[i] = ' ';
  line += "\r\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

// Groups of pages of pageBytes each, the current page in the middle.
void Fill(TAppDocument& document, int groups, int pages, std::size_t pageBytes, bool expanded) {
  document.Groups.Clear();
  const std::string text = PageText(pageBytes);
  for (int g = 0; g < groups; ++g) {
    auto group = std::make_unique<TFLDGroup>();
    group->Name = "Group " + std::to_string(g);
    group->Expanded = expanded;
    for (int p = 0; p < pages; ++p) {
      auto page = std::make_unique<TFLDItem>();
      page->Name = "Page " + std::to_string(p);
      page->Text = text;
      group->Items.Add(std::move(page));
    }
    document.Groups.Add(std::move(group));
  }
  document.CurrentGroup = groups / 2;
  document.CurrentItem = pages / 2;
}

// The editor on one group of `pages` pages of `bytes` each, the first shown.
void ShowPages(TEditorHarness& harness, int pages, std::size_t bytes) {
  Fill(harness.document, 1, pages, bytes, true);
  harness.document.CurrentItem = 0;
  harness.editor->RefreshView();
}

// Argument: 0 every group collapsed, 1 every group expanded (100,000 rows
// to lay out). The second variant also paints the tree once, as the next
// frame would.
void BM_RefreshView(benchmark::State& state) {
  TEditorHarness harness;
  Fill(harness.document, 1000, 100, 1024, state.range(0) != 0);
  const bool paint = state.range(1) != 0;
  for (auto _ : state) {
    harness.editor->RefreshView();
    if (paint) harness.editor->PageTree()->viewport()->repaint();
  }
  state.counters["nodes"] = 1000 + 1000 * 100;
}
BENCHMARK(BM_RefreshView)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Moving between two pages of 1 MB: every selection loads the page's whole
// text into the box.
void BM_SelectPage(benchmark::State& state) {
  TEditorHarness harness;
  ShowPages(harness, 2, static_cast<std::size_t>(state.range(0)));
  bool forward = true;
  for (auto _ : state) {
    forward ? harness.editor->TreeNextNode() : harness.editor->TreePrevNode();
    // A long page comes in slices: until the last of them is in the box.
    harness.editor->CommitText();
    forward = !forward;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectPage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
// A page of 200 MiB: few iterations, each takes seconds.
BENCHMARK(BM_SelectPage)->Arg(200 << 20)->Iterations(2)->Unit(benchmark::kMillisecond);

// The first screen of a long page: the selection until the box shows the
// page's first slice (the rest follows from the event loop).
void BM_SelectPageFirstScreen(benchmark::State& state) {
  TEditorHarness harness;
  ShowPages(harness, 2, static_cast<std::size_t>(state.range(0)));
  bool forward = true;
  for (auto _ : state) {
    forward ? harness.editor->TreeNextNode() : harness.editor->TreePrevNode();
    harness.editor->PageText()->viewport()->repaint();
    forward = !forward;
  }
}
BENCHMARK(BM_SelectPageFirstScreen)->Arg(200 << 20)->Iterations(4)->Unit(benchmark::kMillisecond);

// The floor of a selection: the text box taking a ready text of the same size.
void BM_SelectPageFloor(benchmark::State& state) {
  QPlainTextEdit plain;
  plain.setFont(TEditorHarness().editor->PageTextFont());
  plain.resize(800, 700);
  plain.show();
  QPlainTextEdit* box = &plain;
  const QString texts[] = {RecordToBoxText(PageText(static_cast<std::size_t>(state.range(0)))),
                           RecordToBoxText(PageText(static_cast<std::size_t>(state.range(0)) - 1))};
  int i = 0;
  for (auto _ : state) {
    box->setPlainText(texts[i]);
    i = 1 - i;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectPageFloor)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPageFloor)->Arg(200 << 20)->Iterations(2)->Unit(benchmark::kMillisecond);

// One typed character at the end of a page, until the record holds it.
void BM_Keystroke(benchmark::State& state) {
  TEditorHarness harness;
  ShowPages(harness, 1, static_cast<std::size_t>(state.range(0)));
  QPlainTextEdit* box = harness.editor->PageText();
  box->setFocus();
  box->moveCursor(QTextCursor::End);
  const std::string& record = harness.document.Groups.Get(0).Items.Get(0).Text;
  for (auto _ : state) {
    QTest::keyClick(box, Qt::Key_X);
    harness.editor->CommitText();
    benchmark::DoNotOptimize(record.back());
  }
  if (record.size() != static_cast<std::size_t>(state.range(0)) + state.iterations()) {
    state.SkipWithError("the record did not take every keystroke");
  }
}
BENCHMARK(BM_Keystroke)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// A burst: 50 letters queued at once (a key held down, a fast typist, a
// macro), pressed and released, in the middle of a page; the clock stops
// when the event loop has handled them all and the record holds them.
// Argument 1: the program's box; 0: a bare QPlainTextEdit, the floor.
constexpr int kBurstLetters = 50;

void PostBurst(QWidget* box) {
  for (int i = 0; i < kBurstLetters; ++i) {
    const auto key = static_cast<Qt::Key>(Qt::Key_A + i % 26);
    const QString letter(QChar(u'a' + i % 26));
    QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, letter));
    QCoreApplication::postEvent(box,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, letter));
  }
}

void BM_Burst(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const bool program = state.range(1) != 0;
  TEditorHarness harness;
  ShowPages(harness, 1, bytes);
  QPlainTextEdit plain;
  QPlainTextEdit* box = harness.editor->PageText();
  if (!program) {
    // Configured as the program's box is: wrapped at the width, no undo of
    // its own.
    plain.setFont(harness.editor->PageTextFont());
    plain.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    plain.setUndoRedoEnabled(false);
    plain.resize(800, 700);
    plain.setPlainText(RecordToBoxText(PageText(bytes)));
    plain.show();
    box = &plain;
  }
  box->setFocus();
  QTextCursor middle(box->document());
  middle.setPosition(box->document()->characterCount() / 2);
  box->setTextCursor(middle);
  QCoreApplication::processEvents();
  const std::string& record = harness.document.Groups.Get(0).Items.Get(0).Text;
  for (auto _ : state) {
    PostBurst(box);
    QCoreApplication::processEvents();
    if (program) harness.editor->CommitText();
    benchmark::DoNotOptimize(record.size());
  }
  const std::size_t expected = bytes + static_cast<std::size_t>(state.iterations()) * kBurstLetters;
  if (program && record.size() != expected) {
    state.SkipWithError("the record did not take every letter");
  }
  if (box->document()->characterCount() - 1 !=
      RecordToBoxText(PageText(bytes)).size() + state.iterations() * kBurstLetters) {
    state.SkipWithError("the box did not take every letter");
  }
}
BENCHMARK(BM_Burst)->ArgsProduct({{10 << 20}, {0, 1}})->Unit(benchmark::kMillisecond);

// Undo (redo) of one typed character at the end of a page, through the
// window's Edit command, until the box shows the record again. The other
// direction runs outside the clock to set up the next iteration.
void UndoKeystroke(benchmark::State& state, bool redo) {
  TEditorHarness harness;
  ShowPages(harness, 1, static_cast<std::size_t>(state.range(0)));
  QPlainTextEdit* box = harness.editor->PageText();
  box->setFocus();
  box->moveCursor(QTextCursor::End);
  QTest::keyClick(box, Qt::Key_X);
  harness.editor->CommitText();
  if (redo) harness.editor->EditUndo();
  for (auto _ : state) {
    redo ? harness.editor->EditRedo() : harness.editor->EditUndo();
    state.PauseTiming();
    redo ? harness.editor->EditUndo() : harness.editor->EditRedo();
    state.ResumeTiming();
  }
  if (BoxToRecordText(box->document()->toRawText()) !=
      harness.document.Groups.Get(0).Items.Get(0).Text) {
    state.SkipWithError("the box does not show the record");
  }
}
void BM_UndoKeystroke(benchmark::State& state) { UndoKeystroke(state, false); }
void BM_RedoKeystroke(benchmark::State& state) { UndoKeystroke(state, true); }
BENCHMARK(BM_UndoKeystroke)->Arg(10 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedoKeystroke)->Arg(10 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);

// For comparison: what a keystroke would cost if the whole text were copied
// into the record after every change.
void BM_KeystrokeWholeCopy(benchmark::State& state) {
  TEditorHarness harness;
  ShowPages(harness, 1, static_cast<std::size_t>(state.range(0)));
  QPlainTextEdit* box = harness.editor->PageText();
  box->moveCursor(QTextCursor::End);
  std::string copy;
  for (auto _ : state) {
    QTest::keyClick(box, Qt::Key_X);
    copy = BoxToRecordText(box->document()->toRawText());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_KeystrokeWholeCopy)
    ->Arg(10 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace folion

int main(int argc, char** argv) { return folion::bench::RunWidgetBenchmarks(argc, argv); }
