// SPDX-License-Identifier: GPL-3.0-or-later
// The fetch of new records against an instrument memory written out here, whose times may go
// back, whose search by time may find either record of a repeated time, and which may gain
// records while it is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "collect_fetch.h"
#include "collect_files.h"
#include "instrument/rec_parse.h"

namespace {

struct Record {
  uint32_t minutes;
  uint32_t value;  // tells apart two records of one time
};

// An instrument's memory, oldest first, that answers "SR12 <time> n" and "SR12 <number> n".
struct Memory {
  std::vector<Record> records;
  bool search_from_newest = false;  // which record of a repeated time a search by time finds
  unsigned asks = 0;
  std::function<void(Memory&)> on_ask;  // records arriving while it is read

  void Append(uint32_t from, unsigned n, uint32_t step = 1) {
    for (unsigned i = 0; i < n; ++i)
      records.push_back({from + i * step, static_cast<uint32_t>(records.size())});
  }

  bool Ask(const std::string& command, unsigned n, RecordSet& into) {
    ++asks;
    if (on_ask) on_ask(*this);
    char a[16], b[16];
    unsigned count = 0;
    long first = -1;  // index, oldest first
    const long size = static_cast<long>(records.size());
    if (sscanf(command.c_str(), "SR12 %15s %15s %u", a, b, &count) == 3) {
      const uint32_t at = set_timestamp(a, b);
      if (search_from_newest) {
        for (long i = size - 1; i >= 0; --i)
          if (records[i].minutes == at) { first = i; break; }
        if (first < 0)
          for (long i = 0; i < size; ++i)
            if (records[i].minutes >= at) { first = i; break; }
      } else {
        for (long i = 0; i < size; ++i)
          if (records[i].minutes >= at) { first = i; break; }
      }
      if (first < 0) return true;  // "too high": none there
    } else {
      long number = 0;
      if (sscanf(command.c_str(), "SR12 %ld %u", &number, &count) != 2 || count != n) return false;
      // A range reaching past the oldest record brings those there are.
      if (number > size - 1) {
        const long beyond = number - (size - 1);
        if (beyond >= static_cast<long>(n)) return true;
        n -= static_cast<unsigned>(beyond);
        number = size - 1;
      }
      first = size - 1 - number;
    }
    for (long i = first; i < size && i < first + static_cast<long>(n); ++i) {
      const std::string text = MinuteText(records[i].minutes);  // "hh:mm mm-dd-yy"
      RecordSet one = Layout();
      InitRecordSet(one);
      snprintf(one.times[0].data(), kTimeTextSize, "%s", text.substr(0, 5).c_str());
      snprintf(one.dates[0].data(), kDateTextSize, "%s", text.substr(6, 8).c_str());
      one.minutes[0] = records[i].minutes;
      one.data[0][0] = records[i].value;
      one.count = 1;
      CopyRecord(one, 0, into);
    }
    return true;
  }

  static RecordSet Layout() {
    RecordSet set("SRec", 16);
    set.titles = {"Value"};
    set.max_data = 1;
    return set;
  }
};

std::string RowText(const RecordSet& set, unsigned row) {
  return std::to_string(set.minutes[row]) + "/" + std::to_string(set.data[0][row]);
}

// One fetch after the record `held` (none: the files are new, and begin `first_back` records
// back) → the records it took, as indices into the memory.
std::vector<uint32_t> FetchAfter(Memory& memory, std::optional<Record> held, FetchOutcome* outcome = nullptr,
                                 unsigned first_back = 0) {
  FetchPlan plan;
  plan.letter = 'S';
  plan.first_back = first_back;
  if (held) {
    plan.held_minutes = held->minutes;
    plan.is_held = [held](const RecordSet& set, unsigned row) {
      return set.minutes[row] == held->minutes && set.data[0][row] == held->value;
    };
  }
  plan.row_text = RowText;
  plan.ask = [&](const std::string& command, unsigned n, RecordSet& into) { return memory.Ask(command, n, into); };
  std::vector<uint32_t> taken;
  plan.take = [&](const RecordSet& fresh, unsigned first, unsigned n) {
    for (unsigned r = first; r < first + n; ++r) taken.push_back(fresh.data[0][r]);
    return true;
  };
  plan.memory = 1000;
  RecordSet fresh = Memory::Layout();
  const FetchOutcome out = FetchNewer(plan, fresh);
  EXPECT_EQ(out.end, FetchOutcome::End::kDone) << out.note;
  if (outcome) *outcome = out;
  return taken;
}

std::vector<uint32_t> Indices(size_t from, size_t to) {
  std::vector<uint32_t> v;
  for (size_t i = from; i < to; ++i) v.push_back(static_cast<uint32_t>(i));
  return v;
}

constexpr uint32_t k0200 = 40423800;  // a minute count: some day at 02:00

TEST(CollectFetch, TakesWhatFollowsTheHeldRecordInTheInstrumentsOrder) {
  struct Case {
    const char* what;
    bool set_back;  // 90 minutes at 03:00, so 01:30..03:00 come twice
    bool from_newest;
    size_t held;
    bool searched;
  } cases[] = {
      {"times in order", false, false, 100, false},
      {"times in order, newest held", false, false, 249, false},
      {"held before the clock went back, search finds the first", true, false, 170, true},
      {"held before the clock went back, search finds the last", true, true, 120, true},
      {"held in the repeated span", true, false, 230, true},
      {"held just before the clock went back", true, true, 180, false},
  };
  for (const Case& c : cases) {
    Memory memory;
    memory.search_from_newest = c.from_newest;
    memory.Append(k0200 - 120, 181);  // 00:00 .. 03:00
    if (c.set_back)
      memory.Append(k0200 - 29, 69);  // 01:31 .. 02:39, taken after 03:00
    else
      memory.Append(k0200 + 61, 69);
    ASSERT_EQ(memory.records.size(), 250u);
    FetchOutcome out;
    const std::vector<uint32_t> taken = FetchAfter(memory, memory.records[c.held], &out);
    EXPECT_EQ(taken, Indices(c.held + 1, memory.records.size())) << c.what;
    EXPECT_EQ(out.searched > 0, c.searched) << c.what;
    EXPECT_EQ(out.note, "") << c.what;
  }
}

// Records that arrive while the memory is searched move the numbers on; what the search took
// and what the next fetch takes are every record once.
TEST(CollectFetch, RecordsArrivingDuringTheSearchComeOnce) {
  for (const unsigned arriving : {1u, 4u, 9u}) {
    Memory memory;
    memory.Append(k0200 - 120, 181);
    memory.Append(k0200 - 29, 69);
    memory.on_ask = [&](Memory& m) {
      if (m.asks % 3 == 0) m.Append(m.records.back().minutes + 1, arriving);
    };
    const std::vector<uint32_t> first = FetchAfter(memory, memory.records[170]);
    memory.on_ask = nullptr;
    const uint32_t last = first.back();
    std::vector<uint32_t> all = first;
    for (uint32_t i : FetchAfter(memory, memory.records[last])) all.push_back(i);
    EXPECT_EQ(all, Indices(171, memory.records.size())) << arriving << " arriving";
  }
}

// New files begin where asked, or at the oldest record when the instrument holds fewer. A held
// record that is gone (the memory went round past it): what is newer than its time is taken, and
// the fetch says so.
TEST(CollectFetch, WhereTheFilesBeginAndAHeldRecordNoLongerThere) {
  Memory memory;
  memory.Append(k0200, 40);
  FetchOutcome out;
  const std::vector<uint32_t> taken = FetchAfter(memory, Record{k0200 - 5, 999}, &out);
  EXPECT_EQ(taken, Indices(0, 40));
  EXPECT_NE(out.note.find("is no longer in the instrument; 40 records newer than its time were taken"), std::string::npos)
      << out.note;

  // New files begin first_back records back, or, with fewer there, at the oldest.
  for (const unsigned held : {40u, 25u}) {
    Memory some;
    some.Append(k0200, held);
    EXPECT_EQ(FetchAfter(some, std::nullopt, nullptr, 30), Indices(held == 40 ? 9 : 0, held)) << held;
  }
  Memory empty;
  EXPECT_TRUE(FetchAfter(empty, std::nullopt, nullptr, 30).empty());

  // Nothing newer: one exchange, nothing taken.
  memory.asks = 0;
  EXPECT_TRUE(FetchAfter(memory, memory.records.back()).empty());
  EXPECT_EQ(memory.asks, 1u);
}

}  // namespace
