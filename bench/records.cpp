// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the record path on a full short-record store (4094 rows): ASCII and binary parsing,
// sorting and formatting. The goals: ASCII parsing at least half as fast as reading the same
// fields with std::from_chars alone, and parse + sort + format of a full store under 20 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "instrument/rec_format.h"
#include "instrument/rec_parse.h"
#include "instrument/record_set.h"

namespace {
constexpr unsigned kRows = 4094;
constexpr unsigned kFields = 14;
const char* const kAsciiFormat = "%s %s %f %f %f %f %lx %d %f %f %f %f %d %d %f %f";
const char* const kBinFormat = "t D f f f f A n f f f f n n f f";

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

RecordSet MakeStore(const char* aformat, const char* bformat) {
  RecordSet r("SRec", kRows);
  r.aformat = aformat;
  r.bformat = bformat;
  r.max_data = kFields;
  InitRecordSet(r);
  ParseOldFormat(r);
  r.titles = {"NO", "NO2", "NOx", "Int Temp", "flags", "Pressure", "Flow", "PMT Volt", "Lamp", "Ozone", "Counter",
              "Status", "Ref", "Span"};
  return r;
}

// A reply of kRows records, minute after minute, in the store's ASCII format.
std::string AsciiText() {
  std::string text;
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> value(-50.0f, 500.0f);
  for (unsigned i = 0; i < kRows; ++i) {
    char line[512];
    const unsigned m = i % 1440;
    std::snprintf(line, sizeof line,
                  "%02u:%02u %02u-%02u-24 %.3f %.3f %.3f %.2f %x %d %.4f %.3f %.3f %.1f %d %d %.5g %.3f\n", m / 60,
                  m % 60, 1 + i / 1440 / 28, 1 + (i / 1440) % 28, static_cast<double>(value(rng)),
                  static_cast<double>(value(rng)), static_cast<double>(value(rng)), static_cast<double>(value(rng)),
                  static_cast<unsigned>(rng() & 0xFFFF), static_cast<int>(rng() % 2000) - 1000,
                  static_cast<double>(value(rng)), static_cast<double>(value(rng)), static_cast<double>(value(rng)),
                  static_cast<double>(value(rng)), static_cast<int>(rng() % 100), static_cast<int>(rng() % 100000),
                  static_cast<double>(value(rng)), static_cast<double>(value(rng)));
    text += line;
  }
  return text;
}

// The same records in no order, as a store holds them after downloads that overlap or come back
// to earlier times: what the sort has to put right.
std::string ShuffledAsciiText() {
  const std::string text = AsciiText();
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end + 1 - at));
  std::shuffle(lines.begin(), lines.end(), std::mt19937(4));
  std::string shuffled;
  for (const std::string& line : lines) shuffled += line;
  return shuffled;
}

void BM_ParseAsciiStore(benchmark::State& state) {
  const std::string text = AsciiText();
  RecordSet r = MakeStore(kAsciiFormat, "");
  BenchHost host;
  for (auto _ : state) {
    r.count = 0;
    benchmark::DoNotOptimize(ParseRecResponse(r, text, kRows, false, host.env));
  }
  state.counters["records/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseAsciiStore)->Unit(benchmark::kMillisecond);

// The same fields read by std::from_chars alone: the floor of any text reader.
void BM_FromCharsSameFields(benchmark::State& state) {
  const std::string text = AsciiText();
  const char* const types = "ffffxdffffddff";
  std::vector<uint32_t> out(kRows * kFields);
  for (auto _ : state) {
    const char* p = text.data();
    const char* e = p + text.size();
    for (unsigned row = 0; row < kRows; ++row) {
      for (int skip = 0; skip < 2; ++skip) {  // time and date
        while (*p != ' ') ++p;
        ++p;
      }
      for (unsigned f = 0; f < kFields; ++f) {
        uint32_t& slot = out[row * kFields + f];
        if (types[f] == 'f') {
          float v = 0;
          p = std::from_chars(p, e, v).ptr;
          slot = std::bit_cast<uint32_t>(v);
        } else {
          int32_t v = 0;
          p = std::from_chars(p, e, v, types[f] == 'x' ? 16 : 10).ptr;
          slot = static_cast<uint32_t>(v);
        }
        ++p;  // the blank or the line end
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["records/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FromCharsSameFields)->Unit(benchmark::kMillisecond);

// Blocks of ten records each, as the instrument sends them.
std::vector<std::string> BinaryBlocks() {
  std::vector<std::string> blocks;
  std::mt19937 rng(2);
  for (unsigned i = 0; i < kRows; i += 10) {
    std::string fields;
    for (unsigned k = i; k < std::min(i + 10, kRows); ++k) {
      const unsigned m = k % 1440;
      fields += static_cast<char>(m / 60);
      fields += static_cast<char>(m % 60);
      fields += static_cast<char>(1 + k / 1440 / 28);
      fields += static_cast<char>(1 + (k / 1440) % 28);
      fields += static_cast<char>(74);
      for (char t : std::string("ffffAnffffnnff")) {
        const uint32_t v = t == 'f' ? std::bit_cast<uint32_t>(static_cast<float>(rng() % 10000) / 10) : rng();
        for (int b = 0; b < (t == 'n' ? 2 : 4); ++b) fields += static_cast<char>(v >> (8 * b));
      }
    }
    const size_t l = fields.size() + 3;
    blocks.push_back(std::string{char(1), static_cast<char>(l & 0xFF), static_cast<char>(l >> 8)} + fields);
  }
  return blocks;
}

void BM_ParseBinaryStore(benchmark::State& state) {
  const auto blocks = BinaryBlocks();
  RecordSet r = MakeStore(kAsciiFormat, kBinFormat);
  ParseBinFormat(r);
  BenchHost host;
  for (auto _ : state) {
    r.count = 0;
    for (const auto& b : blocks) benchmark::DoNotOptimize(ParseRecResponse(r, b, 10, false, host.env));
  }
  state.counters["records/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseBinaryStore)->Unit(benchmark::kMillisecond);

RecordSet ParsedStore() {
  RecordSet r = MakeStore(kAsciiFormat, "");
  BenchHost host;
  ParseRecResponse(r, AsciiText(), kRows, false, host.env);
  return r;
}

void BM_SortShuffledStore(benchmark::State& state) {
  const RecordSet parsed = ParsedStore();
  std::vector<uint32_t> order(kRows);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  RecordSet shuffled = parsed;
  for (unsigned i = 0; i < kRows; ++i) {
    shuffled.times[i] = parsed.times[order[i]];
    shuffled.dates[i] = parsed.dates[order[i]];
    shuffled.minutes[i] = parsed.minutes[order[i]];
    for (unsigned c = 0; c < kFields; ++c) shuffled.data[c][i] = parsed.data[c][order[i]];
  }
  for (auto _ : state) {
    state.PauseTiming();
    RecordSet r = shuffled;
    state.ResumeTiming();
    SortRecs(r);
    benchmark::DoNotOptimize(r.minutes.data());
  }
}
BENCHMARK(BM_SortShuffledStore)->Unit(benchmark::kMillisecond);

void BM_FormatStore(benchmark::State& state) {
  const RecordSet r = ParsedStore();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = FormatRec(r, 0, kRows, false, " ", "\n", false);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FormatStore)->Unit(benchmark::kMillisecond);

// The whole path for a full store: parse the reply, sort, drop duplicates, format. The records
// come in no order, so the sort has its full work to do.
void BM_ParseSortFormatStore(benchmark::State& state) {
  const std::string text = ShuffledAsciiText();
  RecordSet r = MakeStore(kAsciiFormat, "");
  BenchHost host;
  for (auto _ : state) {
    r.count = 0;
    ParseRecResponse(r, text, kRows, false, host.env);
    SortRecs(r);
    RemoveDuplicateRecs(r);
    const std::string out = FormatRec(r, 0, r.count, false, " ", "\n", false);
    benchmark::DoNotOptimize(out.data());
  }
  if (!std::is_sorted(r.minutes.begin(), r.minutes.begin() + r.count)) state.SkipWithError("not sorted");
}
BENCHMARK(BM_ParseSortFormatStore)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
