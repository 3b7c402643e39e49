// The window and another program's change of its large notebook: the time
// from a rename of the changed file into place to the reloaded window, beside
// the window's own open of that file. Runs headless in a private home.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "AppDocument.h"
#include "DiskSync.h"
#include "FACheckForm.h"
#include "MainForm.h"
#include "QtBenchMain.h"
#include "QtPrompts.h"

namespace {

using folion::TAppDocument;
using Clock = std::chrono::steady_clock;

// 1,000 groups of 100 pages of 1 KiB, like the document benchmarks; variant
// changes the text of one page.
void Write(const std::string& path, int variant) {
  TAppDocument document;
  std::minstd_rand random(42);
  std::uniform_int_distribution<int> letter('a', 'z');
  for (int g = 0; g < 1000; ++g) {
    auto group = std::make_unique<folion::TFLDGroup>();
    group->Name = "Skupina " + std::to_string(g + 1);
    for (int p = 0; p < 100; ++p) {
      auto item = std::make_unique<folion::TFLDItem>();
      item->Name = "Strana " + std::to_string(p + 1);
      item->Text.resize(1024);
      for (char& c : item->Text) c = static_cast<char>(letter(random));
      group->Items.Add(std::move(item));
    }
    document.Groups.Add(std::move(group));
  }
  document.Groups.Get(500).Items.Get(50).Text = "verze " + std::to_string(variant);
  document.SetFileName(path);
  document.Save();
}

struct Bench {
  QTemporaryDir dir;
  std::string notebook, incoming[2];
  std::unique_ptr<folion::TMainForm> window;

  Bench() {
    notebook = dir.filePath(QStringLiteral("notebook.fld")).toStdString();
    for (int v = 0; v < 2; ++v) {
      incoming[v] = dir.filePath(QStringLiteral("incoming%1.fld").arg(v)).toStdString();
      Write(incoming[v], v);
    }
    Write(notebook, 0);
    folion::TMainFormOptions options;
    options.CheckDialogRunner = [](folion::TCheckForm&) {
      return static_cast<int>(QDialog::Rejected);
    };
    options.StateFolder = dir.filePath(QStringLiteral("state"));
    window = std::make_unique<folion::TMainForm>(std::make_unique<folion::TQtPrompts>(),
                                                 std::move(options));
    window->show();
  }
  static Bench& Get() {
    static Bench bench;
    return bench;
  }
};

void BM_OpenLargeInWindow(benchmark::State& state) {
  Bench& b = Bench::Get();
  for (auto _ : state) {
    const auto start = Clock::now();
    b.window->PFormSettingsMRUClick(QString::fromStdString(b.notebook));
    QApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

// Another program renames a changed notebook over the open one; timed until
// the window has reloaded it.
void BM_ReloadAfterRename(benchmark::State& state) {
  Bench& b = Bench::Get();
  b.window->PFormSettingsMRUClick(QString::fromStdString(b.notebook));
  QApplication::processEvents();
  int variant = 1;
  for (auto _ : state) {
    // The next version, as a sync tool prepares it beside the file.
    const std::string next = b.dir.filePath(QStringLiteral("next.fld")).toStdString();
    QFile::remove(QString::fromStdString(next));
    QFile::copy(QString::fromStdString(b.incoming[variant]), QString::fromStdString(next));
    variant = 1 - variant;
    // One change at a time, as from another machine: not a burst.
    QTest::qWait(1500);
    QEventLoop loop;
    auto* sync = b.window->findChild<folion::TDiskSync*>(QStringLiteral("DiskSync"));
    if (sync == nullptr) {
      state.SkipWithError("no disk sync");
      break;
    }
    QObject::connect(sync, &folion::TDiskSync::TookIn, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    if (std::rename(next.c_str(), b.notebook.c_str()) != 0) state.SkipWithError("rename failed");
    loop.exec();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

BENCHMARK(BM_OpenLargeInWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadAfterRename)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A home of its own: the window's settings, recent files and file types.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
  return folion::bench::RunWidgetBenchmarks(argc, argv, [] { Bench::Get().window.reset(); });
}
