#pragma once

// The main of the benchmarks that need widgets: a QApplication on the
// offscreen platform unless the environment names another.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

namespace folion::bench {

// Runs the benchmarks the command line selects; beforeQuit runs after them,
// while the application still exists (for widgets that must go before it).
inline int RunWidgetBenchmarks(int argc, char** argv,
                               const std::function<void()>& beforeQuit = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (beforeQuit) beforeQuit();
  return 0;
}

}  // namespace folion::bench
