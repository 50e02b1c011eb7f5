// SPDX-License-Identifier: GPL-3.0-or-later
// Console output while the console is open: repaints and the log must not make it slow.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/mdi.h"
#include "base/console_store.h"
#include "base/messages.h"
#include "base/work_dir.h"

namespace {
// The window thread's application, made on first use and kept to the end.
void NeedApplication() {
  static int argc = 1;
  static char name[] = "bench_console";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
}

void BM_ConsoleWriteLineOpen(benchmark::State& state) {
  NeedApplication();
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

// An open console whose log is being written, in a folder of its own.
class EchoConsole {
 public:
  EchoConsole() {
    char folder[] = "/tmp/tavox-bench-XXXXXX";
    if (mkdtemp(folder)) tavox_path = std::string(folder) + "/";
    previous_ = console_store;
    console_store = &store_;
    store_.ToggleLog("bench.log");
  }
  ~EchoConsole() {
    store_.CloseLog();
    console_store = previous_;
    std::remove(WorkPath("bench.log").c_str());
    std::remove(tavox_path.c_str());
  }

 private:
  ConsoleStore store_;
  ConsoleStore* previous_;
};

constexpr int kEchoChars = 10000;
const char kTraffic[] = "lr12 5 10\n12:13 03-15-26 0 1.25 17\r\n";

// The traffic echo of a link as the serial reader, FlushRx and the modem give it: a character at
// a time, from the link's own thread, to the console and its log on the window thread.
void BM_TrafficEchoFromALinkThread(benchmark::State& state) {
  NeedApplication();
  EchoConsole console;
  for (auto _ : state) {
    std::thread link([] {
      for (int i = 0; i < kEchoChars; ++i) ConsoleWriteChar(kTraffic[i % (sizeof kTraffic - 1)], false);
    });
    link.join();
    QApplication::processEvents();
    DeliverPendingMessages();
  }
  state.SetItemsProcessed(state.iterations() * kEchoChars);
}
BENCHMARK(BM_TrafficEchoFromALinkThread)->Unit(benchmark::kMillisecond);

// The same characters written on the window thread itself (tools, tests).
void BM_TrafficEchoOnTheWindowThread(benchmark::State& state) {
  NeedApplication();
  EchoConsole console;
  for (auto _ : state) {
    for (int i = 0; i < kEchoChars; ++i) ConsoleWriteChar(kTraffic[i % (sizeof kTraffic - 1)], false);
    QApplication::processEvents();
    DeliverPendingMessages();
  }
  state.SetItemsProcessed(state.iterations() * kEchoChars);
}
BENCHMARK(BM_TrafficEchoOnTheWindowThread)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
