// Bulk console output while the console is open: repaints must not make it slow.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "base/console_store.h"
#include "app/mdi.h"
#include "base/messages.h"

static void BM_ConsoleWriteLineOpen(benchmark::State& state) {
  vekMDIClient client;
  client.resize(1000, 700);
  client.show();
  client.FileConsole();
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) ConsoleWriteLine("traffic line with some text in it");
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ConsoleWriteLineOpen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
