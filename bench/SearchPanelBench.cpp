// The results panel through its widgets, in a 1024 × 768 window on the
// offscreen platform: from the keystroke that completes a word to the first
// hits painted in the list, and to the whole notebook searched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <random>
#include <string>

#include "AppDocument.h"
#include "CodePage1250.h"
#include "QtBenchMain.h"
#include "SearchPanel.h"

namespace folion {
namespace {

// 1,000 groups of 100 pages of 1 KiB of Czech-looking words; "xylofonů" in
// every tenth page.
TAppDocument& Notebook() {
  static TAppDocument* document = [] {
    auto* made = new TAppDocument;
    std::minstd_rand random(42);
    const std::string letters = Utf8ToCp1250("eeeeaaaooiinnttssrrllvvkkddppmmuuchzjybíáéěřšžčýů");
    const std::string word = Utf8ToCp1250("xylofonů");
    for (int g = 0; g < 1000; ++g) {
      auto group = std::make_unique<TFLDGroup>();
      group->Name = "Skupina " + std::to_string(g + 1);
      for (int p = 0; p < 100; ++p) {
        auto item = std::make_unique<TFLDItem>();
        item->Name = "Strana " + std::to_string(p + 1);
        std::string text;
        while (text.size() < 1024) {
          const std::size_t length = 2 + random() % 8;
          for (std::size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
          text += text.size() % 72 < 8 ? "\r\n" : " ";
        }
        text.resize(1024);
        if ((g * 100 + p) % 10 == 0) text.replace(500, word.size(), word);
        item->Text = std::move(text);
        group->Items.Add(std::move(item));
      }
      made->Groups.Add(std::move(group));
    }
    made->CurrentGroup = 0;
    made->CurrentItem = 0;
    return made;
  }();
  return *document;
}

struct TPanelHarness {
  QWidget window;
  TSearchPanel* panel;
  TPanelHarness() : panel(new TSearchPanel(Notebook().Groups)) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(panel);
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();
  }
};

// The last letter of "xylofonu" typed as a key press, until the list has
// painted its first rows (the first slice of the search runs in the
// keystroke's handler; the paint is forced here as the next frame would do).
void BM_FirstResultsPainted(benchmark::State& state) {
  TPanelHarness harness;
  QLineEdit* edit = harness.panel->SearchEdit();
  QListView* list = harness.panel->ResultsList();
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    edit->setText(QStringLiteral("xylofon"));
    harness.panel->Finish();
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::keyClick(edit, Qt::Key_U);
    list->viewport()->repaint();
    state.PauseTiming();
    rows = list->model()->rowCount();
    harness.panel->Finish();
    state.ResumeTiming();
  }
  state.counters["rows_at_first_paint"] = rows;
}

// The same keystroke until the whole notebook has been searched, the event
// loop running in between as the window's would.
void BM_AllResults(benchmark::State& state) {
  TPanelHarness harness;
  QLineEdit* edit = harness.panel->SearchEdit();
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    edit->setText(QStringLiteral("xylofon"));
    harness.panel->Finish();
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::keyClick(edit, Qt::Key_U);
    while (harness.panel->Searching()) QApplication::processEvents();
    rows = harness.panel->ResultsList()->model()->rowCount();
  }
  state.counters["rows"] = rows;
}

BENCHMARK(BM_FirstResultsPainted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllResults)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace folion

int main(int argc, char** argv) { return folion::bench::RunWidgetBenchmarks(argc, argv); }
