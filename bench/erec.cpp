// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the value items of a full window. The goals: parsing a whole ERec layout (formats and
// 44 item lines) under 2 ms, and one refresh of 44 items (the binary values record, every
// item's text and alarm colour, the list of items to repaint) under 2 ms.
#include <benchmark/benchmark.h>

#include <bit>
#include <string>

#include "instrument/erec_layout.h"
#include "instrument/erec_values.h"
#include "instrument/inst_table.h"
#include "instrument/rec_parse.h"
#include "instrument/screen_items.h"

namespace {
constexpr int kFields = 38;  // data fields of the record

struct BenchHost : RecQuery {
  unsigned base_year = 2024;
  RecParseEnv env{*this, base_year, '\n'};
  int Init() override { return 0; }
  int QueryDate(std::string& value) override {
    value = "01-01-24";
    return 0;
  }
  void RowsAdded(RecordSet&, unsigned, unsigned) override {}
};

// A layout of 38 data fields (a flags word, floats, scaled and plain integers) and 44 items with
// every kind of part: bit fields with translations, precisions, alarms, edit buttons.
std::string Layout() {
  std::string ascii = "%s %s %lx", binary = "t D L";
  for (int i = 1; i < kFields; i++) {
    ascii += i % 3 == 0 ? " %d" : " %f";
    binary += i % 3 == 0 ? " n" : i % 3 == 1 ? " f" : " n2";
  }
  std::string text = ascii + "\n" + binary + "\n";
  for (int i = 0; i < kFullItems; i++) {
    if (i == 22) text += "\f";
    const int field = 4 + i % (kFields - 1);
    switch (i % 4) {
      case 0: text += "Conc " + std::to_string(i) + ":" + std::to_string(field) + "f@3." + std::to_string(i % 16 * 2); break;
      case 1: text += "Mode " + std::to_string(i) + ":3." + std::to_string(i % 30) + "-" + std::to_string(i % 30 + 1) +
                      "x{off low high both}Tset mode " + std::to_string(i) + " %s"; break;
      case 2: text += "  Temp " + std::to_string(i) + ":" + std::to_string(field) + "f1Bdd.d;set temp %s"; break;
      default: text += "Count " + std::to_string(i) + ":" + std::to_string(field) + "d"; break;
    }
    text += "\n";
  }
  return text + "\r";
}

// One values record in the layout's binary format; `k` varies the values.
std::string Block(int k) {
  std::string fields;
  auto put = [&](uint32_t v, int bytes) {
    for (int b = 0; b < bytes; b++) fields += static_cast<char>(v >> (8 * b) & 0xFF);
  };
  put(12, 1), put(30 + k % 2, 1);     // time
  put(3, 1), put(15, 1), put(74, 1);  // date
  put(0x5A5A5A5Au ^ static_cast<uint32_t>(k), 4);
  for (int i = 1; i < kFields; i++) {
    if (i % 3 == 1)
      put(std::bit_cast<uint32_t>(1.5f * static_cast<float>(i + k)), 4);
    else
      put(static_cast<uint32_t>(i * 7 + k), 2);
  }
  const size_t l = fields.size() + 3;
  return std::string{1, static_cast<char>(l & 0xFF), static_cast<char>(l >> 8)} + fields;
}

void BM_ParseERecLayout(benchmark::State& state) {
  const std::string text = Layout();
  for (auto _ : state) {
    RecordSet erec("ERec", 1);
    ScreenItems items;
    benchmark::DoNotOptimize(ParseERecLayoutResponse(erec, text, '\n', items));
    benchmark::DoNotOptimize(items.items[43].name.data());
  }
}
BENCHMARK(BM_ParseERecLayout)->Unit(benchmark::kMicrosecond);

void BM_ParseBuiltInDescription(benchmark::State& state) {
  ERecChoice choice;
  const char* text = ERecDescription(64, VariantCode(InstVariant::kStandard), false, &choice);
  for (auto _ : state) {
    RecordSet erec("ERec", 1);
    ScreenItems items;
    benchmark::DoNotOptimize(ParseERecLayoutResponse(erec, text, '\n', items));
  }
}
BENCHMARK(BM_ParseBuiltInDescription)->Unit(benchmark::kMicrosecond);

void BM_Refresh44Items(benchmark::State& state) {
  BenchHost host;
  RecordSet erec("ERec", 1);
  ScreenItems items;
  ParseERecLayoutResponse(erec, Layout(), '\n', items);
  InitRecordSet(erec);
  const std::string blocks[2] = {Block(0), Block(1)};
  int k = 0;
  size_t repaints = 0;
  for (auto _ : state) {
    erec.count = 0;
    ParseBinRecResponse(erec, blocks[k ^= 1], 1, host.env);
    const ItemChanges changed = ParseBinERecResponse(erec, items);
    repaints += changed.count();
  }
  state.counters["repaints"] = benchmark::Counter(static_cast<double>(repaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Refresh44Items)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
