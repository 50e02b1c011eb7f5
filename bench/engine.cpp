// SPDX-License-Identifier: GPL-3.0-or-later
// The window thread stays on time while 16 instruments on one serial line are read through the
// exchange engine. A 10 ms timer on the window thread measures its own lateness; the simulator
// runs as its own process so that the CPU counted is the program's, less the timer's own CPU
// measured first without traffic.
#include <benchmark/benchmark.h>

#include "cpu_time.h"
#include "timer_lateness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "instrument/inst.h"
#include "links/port.h"
#include "session/exchange_queue.h"
#include "settings/preferences.h"

namespace {
struct Lateness {
  double max_ms = 0, p99_ms = 0;
};

// Runs the event loop for `seconds` with a 10 ms timer and returns how late its ticks were.
Lateness MeasureTimer(int seconds, const std::function<void()>& each_second) {
  TickLateness ticks;
  QTimer second;
  if (each_second) {
    QObject::connect(&second, &QTimer::timeout, each_second);
    second.start(1000);
    each_second();
  }
  QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  const std::vector<double> late = ticks.Stop();
  Lateness l;
  if (!late.empty()) {
    l.max_ms = late.back();
    l.p99_ms = late[static_cast<size_t>(late.size() * 0.99)];
  }
  return l;
}

void BM_WindowTimerWhile16InstrumentsRefresh(benchmark::State& state) {
  const char* types[] = {"hcl", "nh3", "co2", "nox", "so2", "n2o", "co", "o3"};
  QString line;
  for (int i = 0; i < 16; i++) line += QString("%1%2-family:%3").arg(i ? "," : "").arg(types[i % 8]).arg(i + 1);
  QProcess sim;
  sim.start(TAVOX_SIM_BINARY, {"--serial", line});
  if (!sim.waitForReadyRead(10000)) {
    state.SkipWithError("tavox-sim did not start");
    return;
  }
  const QJsonObject ready = QJsonDocument::fromJson(sim.readLine()).object();
  const std::string path = ready["serial"].toArray().at(0).toObject()["path"].toString().toStdString();

  vekPort port(1, 9600);
  port.device_path = path;
  the_port = &port;
  if (port.PortInit() != 0) {
    state.SkipWithError("cannot open the simulated line");
    return;
  }
  std::vector<std::unique_ptr<vekInst>> insts;
  for (int i = 0; i < 16; i++) {
    auto inst = std::make_unique<vekInst>(vekInst::Setup{});
    inst->address = 0x80 | (i + 1);
    insts.push_back(std::move(inst));
  }
  ExchangeQueue queue("serial");
  std::atomic<int> exchanges{0};
  std::vector<std::atomic<bool>> queued(16);
  auto post_refreshes = [&] {
    for (int i = 0; i < 16; i++) {
      if (queued[i].exchange(true)) continue;  // a window posts its refresh only when the last is done
      queue.Post([&, i](const JobContext& job) {
        vekInst& inst = *insts[i];
        if (!job.Cancelled() && inst.SendCommandAndRead("ER12", true, false, true, true) >= -2) ++exchanges;
        if (!job.Cancelled() && inst.SendCommandAndRead("IScreen", true, false, true, true) >= -2) ++exchanges;
        queued[i] = false;
      });
    }
  };
  constexpr int kFloorSeconds = 10, kTrafficSeconds = 20;
  for (auto _ : state) {
    // The floor: the same timer and event loop without traffic. Its CPU is the timer's own and is
    // taken off what the exchanges cost.
    double cpu0 = CpuMs();
    const Lateness idle = MeasureTimer(kFloorSeconds, {});
    const double floor_per_s = (CpuMs() - cpu0) / kFloorSeconds;
    cpu0 = CpuMs();
    const Lateness l = MeasureTimer(kTrafficSeconds, post_refreshes);
    const double cpu = CpuMs() - cpu0;
    const double own = std::max(0.0, cpu - floor_per_s * kTrafficSeconds);
    state.counters["timer_late_max_ms"] = l.max_ms;
    state.counters["timer_late_p99_ms"] = l.p99_ms;
    state.counters["idle_late_max_ms"] = idle.max_ms;
    state.counters["idle_late_p99_ms"] = idle.p99_ms;
    state.counters["exchanges"] = exchanges.load();
    state.counters["floor_cpu_ms_per_s"] = floor_per_s;
    state.counters["cpu_ms_per_exchange"] = exchanges ? own / exchanges : 0;
    state.counters["raw_cpu_ms_per_exchange"] = exchanges ? cpu / exchanges : 0;
  }
  queue.Stop();
  the_port = nullptr;
  sim.terminate();
  sim.waitForFinished(3000);
}
BENCHMARK(BM_WindowTimerWhile16InstrumentsRefresh)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  prefs.debug_flag = 0;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
