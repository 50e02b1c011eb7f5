// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-collect's rounds over TCP/IP instruments of the simulator (in this process, loopback),
// each with 60 new short records a round. "Round/50" against "Round/1": fifty instruments read
// in parallel should take about as long as one ("ratio", the goal is at most 1.2). CPU per
// record counts the whole process, the simulator's side included. "RoundMemory" runs 100 rounds
// with short pauses and reports the resident size after the 10th and the 100th.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "base/work_dir.h"
#include "collect_config.h"
#include "collect_line.h"
#include "cpu_time.h"
#include "instrument/inst.h"
#include "sim_simulator.h"

namespace {
constexpr int kNewRecords = 60;  // the short records' period is a minute

// Resident set size in kB.
long RssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// `n` instruments, their files in a directory of their own, and the clock they share.
class Stations {
 public:
  explicit Stations(int n) {
    char dir[] = "/tmp/tavox-bench-collect-XXXXXX";
    tavox_path = std::string(mkdtemp(dir)) + "/";
    std::string error;
    sim::InstrumentChoice choice;
    sim::ParseInstrumentChoice("nox", &choice, &error);
    config_.long_recs = false;
    config_.short_recs = true;
    config_.retries = 0;
    config_.first_records = 1;
    for (int i = 0; i < n; ++i) {
      sim::NetEndpoint* end = sim_.AddTcp(choice);
      if (!end) {
        error_ = sim_.error();
        return;
      }
      config_.tcpip.push_back("127.0.0.1:" + std::to_string(end->port()));
    }
    CollectTargets(config_, targets_);
    Round();  // the files begin
  }
  // The clocks move on by kNewRecords minutes, then a round → its wall time in seconds.
  double Round() {
    now_ += kNewRecords * 60;
    for (auto& instrument : sim_.Instruments()) instrument->PinClock(now_);
    const auto start = std::chrono::steady_clock::now();
    failed_ += CollectRound(targets_, config_, stop_);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const std::string& error() const { return error_; }
  unsigned failed() const { return failed_; }
  size_t size() const { return targets_.size(); }

 private:
  sim::Simulator sim_;
  CollectConfig config_;
  std::vector<CollectTarget> targets_;
  CollectStop stop_;
  time_t now_ = 1782900000;  // early July 2026
  unsigned failed_ = 0;
  std::string error_;
};

// At the instruments' own 150 ms quiet time around each exchange.
void BM_Round(benchmark::State& state) {
  vekInst::default_pause_ms = 150;
  const int n = static_cast<int>(state.range(0));
  Stations many(n);
  Stations one(1);
  if (!many.error().empty() || !one.error().empty()) {
    state.SkipWithError((many.error() + one.error()).c_str());
    return;
  }
  double total = 0, alone = 0, cpu = 0;
  for (auto _ : state) {
    const double cpu_before = CpuMs();
    const double s = many.Round();
    cpu += CpuMs() - cpu_before;
    state.SetIterationTime(s);
    total += s;
    alone += one.Round();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["instruments"] = n;
  state.counters["round_s"] = total / rounds;
  state.counters["alone_s"] = alone / rounds;
  state.counters["ratio"] = total / alone;
  state.counters["cpu_ms_per_record"] = cpu / (rounds * n * kNewRecords);
  state.counters["failed"] = many.failed() + one.failed();
}
BENCHMARK(BM_Round)->Arg(1)->Arg(50)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// 100 rounds of fifty instruments: what the process holds must not grow with them.
void BM_RoundMemory(benchmark::State& state) {
  vekInst::default_pause_ms = 2;
  for (auto _ : state) {
    Stations many(50);
    if (!many.error().empty()) {
      state.SkipWithError(many.error().c_str());
      return;
    }
    long after10 = 0;
    for (int round = 1; round <= 100; ++round) {
      many.Round();
      if (round == 10) after10 = RssKb();
    }
    const long after100 = RssKb();
    state.counters["rss_kb_round10"] = static_cast<double>(after10);
    state.counters["rss_kb_round100"] = static_cast<double>(after100);
    state.counters["growth_kb"] = static_cast<double>(after100 - after10);
    state.counters["failed"] = many.failed();
  }
}
BENCHMARK(BM_RoundMemory)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
