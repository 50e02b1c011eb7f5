// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/record_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "rec_test_host.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Checks the record store's allocation, growth, sorting and duplicate removal. MakeRows derives
// the columns of a row from its minute count, so ExpectRowsConsistent can tell after any
// reordering whether the values moved together with their minutes. Duplicate removal is measured
// against ReferenceRemove, a plain scan over the minute counts alone. The allocation hook outlives
// a single test, so TearDown clears it; otherwise a refusing hook would make the next test's
// allocations fail.
class RecordSetTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { SetRecordAllocHook(nullptr); }
  ScriptedQuestions questions;
};

// A store of `minutes.size()` rows whose time, date and two columns identify the row.
RecordSet MakeRows(const std::vector<uint32_t>& minutes) {
  // An empty list still asks for a capacity of one row.
  RecordSet r("LRec", static_cast<unsigned>(std::max<size_t>(minutes.size(), 1)));
  r.max_data = 2;
  EXPECT_EQ(InitRecordSet(r), 0);
  for (unsigned i = 0; i < minutes.size(); ++i) {
    // The remainder keeps the number at two digits so the text has a fixed length. Row 2 gets
    // "02:00" and "01-02-20"; rows 100 apart share the same texts.
    std::snprintf(r.times[i].data(), kTimeTextSize, "%02u:00", i % 100);
    std::snprintf(r.dates[i].data(), kDateTextSize, "01-%02u-20", i % 100);
    r.minutes[i] = minutes[i];
    // The added 1 keeps column 0 from ever being zero in a filled row: 30 minutes give 301 here
    // and 15.0 in column 1, while a cleared row fails ExpectRowsConsistent because it would need
    // 1.
    r.data[0][i] = minutes[i] * 10 + 1;
    r.SetFloat(1, i, static_cast<float>(minutes[i]) / 2);
  }
  // The rows were written straight into the arrays, so the count has to be set by hand.
  r.count = static_cast<unsigned>(minutes.size());
  return r;
}

// Every row still carries the column values that were made for its minute count.
void ExpectRowsConsistent(const RecordSet& r) {
  for (unsigned i = 0; i < r.count; ++i) {
    EXPECT_EQ(r.data[0][i], r.minutes[i] * 10 + 1) << "row " << i;
    EXPECT_EQ(r.FloatAt(1, i), static_cast<float>(r.minutes[i]) / 2) << "row " << i;
  }
}

// The duplicate removal as the row-by-row scan does it, to compare with.
std::vector<uint32_t> ReferenceRemove(std::vector<uint32_t> m, int& removed) {
  // The index moves on even after an erase, so the pair that closes up at the same place is not
  // compared again. {10, 10, 10} loses one entry and stays {10, 10}; four tens lose two. The size
  // test comes first because size() - 1 would wrap around on an empty list.
  removed = 0;
  for (size_t i = 0; m.size() >= 2 && i < m.size() - 1; ++i) {
    if (m[i] == m[i + 1]) {
      m.erase(m.begin() + static_cast<long>(i));
      ++removed;
    }
  }
  return m;
}
}  // namespace

TEST_F(RecordSetTest, InitGivesZeroedArraysOfTheCapacity) {
  RecTestHost host;
  host.srec.max_data = 3;
  host.lrec.max_data = 40;
  host.erec.max_data = 0;
  host.erec.max_recs = 0;  // a capacity of 0 still gets one row
  ASSERT_EQ(host.Init(), 0);
  EXPECT_EQ(host.srec.times.size(), 4094u);
  EXPECT_EQ(host.srec.data[2].size(), 4094u);
  // Only columns below max_data get rows; with 3 columns, index 3 stays empty.
  EXPECT_TRUE(host.srec.data[3].empty());
  EXPECT_EQ(host.lrec.data[39].size(), 1790u);
  EXPECT_EQ(host.erec.max_recs, 1u);
  EXPECT_TRUE(host.erec.HasArrays());
  EXPECT_EQ(host.srec.count, 0u);
  EXPECT_EQ(host.srec.minutes[4093], 0u);
}

TEST_F(RecordSetTest, InitReportsWhatRanOutOfSpace) {
  struct Case {
    int fail_at;  // the n-th allocation is refused
    const char* message;
  } cases[] = {
      {1, "error: Ran out of space in vekInst::Init() while allocating srec.data[0] array."},
      {3, "error: Ran out of space in vekInst::Init() while allocating srec.times array."},
      {4, "error: Ran out of space in vekInst::Init() while allocating srec.dates array."},
      {5, "error: Ran out of space in vekInst::Init() while allocating srec.minutes array."},
      {7, "error: Ran out of space in vekInst::Init() while allocating lrec.data[1] array."},
      {13, "error: Ran out of space in vekInst::Init() while allocating erec.times array."},
  };
  // Static storage lets the lambda below use both variables without a capture.
  static int calls, fail_at;
  for (const Case& c : cases) {
    RecTestHost host;
    // Two columns make five allocations per set, in the order data[0], data[1], times, dates,
    // minutes. The 7th is therefore lrec.data[1] and the 13th erec.times.
    for (RecordSet* r : {&host.srec, &host.lrec, &host.erec}) r->max_data = 2;
    questions.boxes.clear();
    calls = 0;
    fail_at = c.fail_at;
    SetRecordAllocHook([](size_t) { return ++calls == fail_at; });
    EXPECT_EQ(host.Init(), -1);
    EXPECT_EQ(Shown(questions, "Error"), std::vector<std::string>{c.message});
  }
}

TEST_F(RecordSetTest, ReallocGrowsInStepsOf256AndKeepsRows) {
  RecordSet r = MakeRows({5, 6, 7});
  // Claims more capacity than the three rows that were allocated, so the next call has to enlarge
  // the arrays although the claimed capacity already suffices.
  r.max_recs = 1790;
  ASSERT_EQ(ReallocRecs(r, 1790), 0);
  EXPECT_EQ(r.max_recs, 1790u);
  EXPECT_EQ(r.times.size(), 1790u);  // brought up to the capacity it claims
  ASSERT_EQ(ReallocRecs(r, 1800), 0);
  // One step of 256 on top of 1790 gives 2046, which covers the 1800 rows asked for.
  EXPECT_EQ(r.max_recs, 2046u);
  for (auto* v : {&r.minutes, &r.data[0], &r.data[1]}) EXPECT_EQ(v->size(), 2046u);
  EXPECT_EQ(r.times.size(), 2046u);
  EXPECT_EQ(r.dates.size(), 2046u);
  EXPECT_EQ(r.TimeAt(2), "02:00");
  ExpectRowsConsistent(r);
}

TEST_F(RecordSetTest, ReallocGivesColumnsAddedAfterInitTheirRows) {
  RecordSet r = MakeRows({1, 2});
  r.max_data = 5;  // a layout read again announced more columns
  // Two rows already fit, so this succeeds only by giving the new columns their arrays.
  ASSERT_EQ(ReallocRecs(r, 2), 0);
  EXPECT_EQ(r.data[4].size(), r.max_recs);
}

TEST_F(RecordSetTest, ReallocFailureKeepsTheOldCapacity) {
  RecordSet r = MakeRows({1, 2});
  r.max_recs = 2;
  SetRecordAllocHook([](size_t) { return true; });
  EXPECT_EQ(ReallocRecs(r, 300), -1);
  EXPECT_EQ(r.max_recs, 2u);
  EXPECT_EQ(Shown(questions, "Error"), std::vector<std::string>{"error: Out of memory in ReallocRecs()."});
}

TEST_F(RecordSetTest, SortMovesTextsAndValuesWithTheMinutes) {
  RecordSet r = MakeRows({30, 10, 20});
  SortRecs(r);
  EXPECT_EQ(std::vector<uint32_t>(r.minutes.begin(), r.minutes.begin() + 3), (std::vector<uint32_t>{10, 20, 30}));
  // The 10 minutes were made in row 1, so its "01:00" must now come first, and the "00:00" of the
  // 30 minutes last.
  EXPECT_EQ(r.TimeAt(0), "01:00");
  EXPECT_EQ(r.DateAt(0), "01-01-20");
  EXPECT_EQ(r.TimeAt(2), "00:00");
  ExpectRowsConsistent(r);
}

TEST_F(RecordSetTest, SortOrdersLargeShuffledStoresAndLeavesRowsPastCountAlone) {
  std::mt19937 rng(7);
  std::vector<uint32_t> m(4094);
  for (auto& v : m) v = rng() % 1000;  // many equal minute counts
  RecordSet r = MakeRows(m);
  // The last 94 filled rows now lie past the count and must not take part in the sort.
  r.count = 4000;
  const uint32_t tail = r.minutes[4050];
  SortRecs(r);
  EXPECT_TRUE(std::is_sorted(r.minutes.begin(), r.minutes.begin() + 4000));
  EXPECT_EQ(r.minutes[4050], tail);
  std::vector<uint32_t> expected(m.begin(), m.begin() + 4000), got(r.minutes.begin(), r.minutes.begin() + 4000);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  ExpectRowsConsistent(r);
}

TEST_F(RecordSetTest, RemoveDuplicatesFollowsTheScan) {
  const std::vector<std::vector<uint32_t>> cases = {
      {10, 10, 20}, {10, 10, 10}, {10, 10, 10, 10}, {1, 2, 3}, {5}, {}, {1, 1, 2, 2, 3, 3}, {1, 2, 2, 2, 3, 3, 3, 3},
  };
  for (const auto& c : cases) {
    RecordSet r = MakeRows(c);
    if (c.empty()) r.count = 0;
    int expected_removed = 0;
    const auto expected = ReferenceRemove(c, expected_removed);
    EXPECT_EQ(RemoveDuplicateRecs(r), expected_removed) << ::testing::PrintToString(c);
    // Stops here on a wrong count, because the comparison below builds an iterator range from it.
    ASSERT_EQ(r.count, expected.size());
    EXPECT_EQ(std::vector<uint32_t>(r.minutes.begin(), r.minutes.begin() + r.count), expected);
    ExpectRowsConsistent(r);
    for (unsigned i = r.count; i < c.size(); ++i) {  // freed rows are cleared
      EXPECT_EQ(r.minutes[i], 0u);
      EXPECT_EQ(r.data[0][i], 0u);
      EXPECT_EQ(r.TimeAt(i), "");
    }
  }
}

TEST_F(RecordSetTest, RemoveDuplicatesMatchesTheScanOnRandomRuns) {
  std::mt19937 rng(11);
  for (int t = 0; t < 200; ++t) {
    std::vector<uint32_t> m(rng() % 40);
    uint32_t v = 0;
    // Steps of 0 or 1 give an ascending list with many runs of equal neighbours, the only kind of
    // duplicate the scan finds.
    for (auto& x : m) x = v += rng() % 2;
    RecordSet r = MakeRows(m);
    if (m.empty()) r.count = 0;
    int expected_removed = 0;
    const auto expected = ReferenceRemove(m, expected_removed);
    EXPECT_EQ(RemoveDuplicateRecs(r), expected_removed);
    EXPECT_EQ(std::vector<uint32_t>(r.minutes.begin(), r.minutes.begin() + r.count), expected);
    ExpectRowsConsistent(r);
  }
}
