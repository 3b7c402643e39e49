// A paste of 1 MiB into an empty page, from the clipboard to the record:
// text the code page holds as it is, beside text that must be composed,
// brought to its nearest forms and partly lost (emoji, Cyrillic).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTreeView>
#include <memory>
#include <optional>
#include <string>

#include "AppDocument.h"
#include "OutlineEditor.h"
#include "Prompts.h"

namespace folion {
namespace {

class TNoPrompts final : public TPrompts {
 public:
  TAnswer AskYesNoCancel(QWidget*, const QString&, const QString&, TAnswer) override {
    return paCancel;
  }
  std::optional<QString> OpenFileName(QWidget*, TFileDialogState&, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFileName(QWidget*, TFileDialogState&, const QString&) override {
    return std::nullopt;
  }
  std::optional<TFontChoice> ChooseFont(QWidget*, const TFontChoice&,
                                        const std::function<void(const TFontChoice&)>&) override {
    return std::nullopt;
  }
  void ShowError(QWidget*, const QString&, const QString&) override {}
};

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
  TAppDocument document;
  TNoPrompts prompts;
  QWidget window;
  auto editor = std::make_unique<TOutlineEditor>(document, prompts, &window);
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(editor->PageTree());
  layout->addWidget(editor->Panel1(), 1);
  window.resize(1024, 768);
  window.show();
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

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
