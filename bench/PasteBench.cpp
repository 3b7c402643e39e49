// A paste of 1 MiB into an empty page, from the clipboard to the record:
// text the code page holds as it is, beside text that must be composed,
// brought to its nearest forms and partly lost (emoji, Cyrillic).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <string>

#include "EditorHarness.h"
#include "QtBenchMain.h"

namespace folion {
namespace {

using bench::TEditorHarness;

// Lines of one kind until the text holds `units` UTF-16 units.
QString Text(const char* line, qsizetype units) {
  const QString one = QString::fromUtf8(line);
  QString text;
  text.reserve(units + one.size());
  while (text.size() < units) text += one;
  text.truncate(units);
  // Not inside a surrogate pair.
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.back() = u'x';
  return text;
}

// Lines of 72 UTF-16 units either way. 0: Czech, every character in the
// code page. 1: Czech with Romanian comma-below letters, decomposed letters,
// a typographic space, an arrow, an emoji and Cyrillic: 16 % of its
// characters outside the code page.
QString PastedText(int kind) {
  constexpr qsizetype kUnits = 1 << 20;
  if (kind == 0)
    return Text("Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo 0012345 – „hotovo“.\n",
                kUnits);
  return Text(
      "Ștefan a Ana píší: c\u030Caj o pa\u0301te\u2009→ smajlík 😀 Привет мир € – „ok“ a dos.\n",
      kUnits);
}

void BM_Paste(benchmark::State& state) {
  TEditorHarness harness;
  TAppDocument& document = harness.document;
  TOutlineEditor* editor = harness.editor.get();
  document.New();
  editor->RefreshView();
  QPlainTextEdit* box = editor->PageText();
  box->setFocus();
  QApplication::clipboard()->setText(PastedText(static_cast<int>(state.range(0))));
  const std::string& record =
      document.Groups.Get(document.CurrentGroup).Items.Get(document.CurrentItem).Text;
  std::size_t stored = 0;
  for (auto _ : state) {
    editor->EditPaste();
    editor->CommitText();
    stored = record.size();
    state.PauseTiming();
    editor->EditUndo();
    state.ResumeTiming();
  }
  // Composed letters and emoji take fewer bytes than UTF-16 units.
  if (stored < (1u << 20) * 9 / 10) state.SkipWithError("the record did not take the paste");
  state.counters["record_bytes"] = static_cast<double>(stored);
}
BENCHMARK(BM_Paste)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace folion

int main(int argc, char** argv) { return folion::bench::RunWidgetBenchmarks(argc, argv); }
