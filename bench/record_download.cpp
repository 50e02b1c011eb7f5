// SPDX-License-Identifier: GPL-3.0-or-later
// The progressive download of a full long-record memory (1790 records) from the simulator with
// no reply delay, against the protocol's floor: every exchange waits its two quiet pauses.
// "ratio" is the time taken over that floor; parsing, sorting, graph copies and the data file
// must keep it near 1. The pauses are shortened here (kPauseMs) so the run stays short; at the
// instruments' 150 ms the same overhead per exchange weighs far less ("ratio_at_150ms").
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/work_dir.h"
#include "instrument/inst.h"
#include "links/tcpip.h"
#include "session/record_loading.h"
#include "settings/preferences.h"
#include "sim_simulator.h"

namespace {
constexpr int kPauseMs = 2;

void BM_ProgressiveDownload(benchmark::State& state) {
  char dir[] = "/tmp/tavox-bench-XXXXXX";
  tavox_path = std::string(mkdtemp(dir)) + "/";
  sim::Simulator simulator;
  std::string error;
  sim::InstrumentChoice choice;
  sim::ParseInstrumentChoice("nox", &choice, &error);
  sim::NetEndpoint* end = simulator.AddTcp(choice);
  if (!end) {
    state.SkipWithError(simulator.error().c_str());
    return;
  }
  double ratio = 0, overhead_ms = 0;
  for (auto _ : state) {
    vekInst::Setup setup;
    setup.link = vekInst::Setup::Link::kTcpip;
    setup.pause_ms = kPauseMs;
    vekInst inst(setup);
    inst.address = -1;
    inst.tcp->pause_ms = kPauseMs;
    inst.tcp->SetAddress("127.0.0.1", end->port());
    inst.tcp->Connect();
    inst.layout_capable = true;
    inst.SendCommandAndRead("Set Format 01", false, true, true, true);
    RecordState records;
    records.has_layouts = true;
    RecordHooks hooks;
    // What the window gets: a copy of the store every ten records.
    size_t copies = 0;
    hooks.show = [&copies](std::shared_ptr<const RecordSet> copy, int) { copies += copy->count > 0; };
    const auto start = std::chrono::steady_clock::now();
    LoadAllLongRecords(inst, records, true, std::string("bench.dat"), true, hooks);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double floor_ms = records.exchanges * 2.0 * kPauseMs;
    ratio = ms / floor_ms;
    overhead_ms = (ms - floor_ms) / records.exchanges;
    state.counters["exchanges"] = records.exchanges;
    benchmark::DoNotOptimize(copies);
    inst.tcp->CloseInst();
  }
  state.counters["ratio"] = ratio;
  state.counters["overhead_ms_per_exchange"] = overhead_ms;
  state.counters["ratio_at_150ms"] = (300.0 + overhead_ms) / 300.0;
}
BENCHMARK(BM_ProgressiveDownload)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
