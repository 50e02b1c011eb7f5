// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/record_set.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <new>
#include <numeric>
#include <stdexcept>

#include "base/messages.h"

namespace {
// Manages the memory and row order of a RecordSet, whose times, dates, minutes and data columns
// are parallel arrays: one index is one record in all of them. InitRecordSet gives zeroed arrays
// and an empty store, and ReallocRecs enlarges them before rows are appended. SortRecs and
// RemoveDuplicateRecs rearrange rows by minutes and must move the arrays alike; duplicates are
// found only between neighbours, so sorting comes first. The store's arrays are sized through
// Resize and Zeroed, which ask an optional hook and report refusal as false.
RecordAllocHook alloc_hook = nullptr;

constexpr unsigned kGrowStep = 256;

// Sizes an array to n elements, keeping what it holds; false when memory is refused.
template <class V>
bool Resize(V& v, size_t n) {
  if (v.size() == n) return true;
  // A hook that returns true makes the request fail as if memory had run out; shrinking does not
  // ask it.
  if (n > v.size() && alloc_hook && alloc_hook(n * sizeof(typename V::value_type))) return false;
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// A fresh zeroed array of n elements.
template <class V>
bool Zeroed(V& v, size_t n) {
  if (alloc_hook && alloc_hook(n * sizeof(typename V::value_type))) return false;
  try {
    // Built aside and swapped in, so a failure leaves the old array as it was; both exist for a
    // moment.
    V fresh(n);
    v.swap(fresh);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Applies a row order to one array: out[i] = in[order[i]] for the first order.size() rows.
template <class V>
void Permute(V& v, const std::vector<uint32_t>& order, V& scratch) {
  const size_t n = order.size();
  // A second array is needed because writing in place would overwrite rows still to be read. v
  // must hold at least n rows; those past n stay put.
  scratch.resize(n);
  for (size_t i = 0; i < n; ++i) scratch[i] = v[order[i]];
  std::copy(scratch.begin(), scratch.end(), v.begin());
}
}  // namespace

void SetRecordAllocHook(RecordAllocHook hook) { alloc_hook = hook; }

int InitRecordSet(RecordSet& recs) {
  const std::string n = Lower(recs.name);
  if (recs.max_recs == 0) recs.max_recs = 1;
  for (unsigned c = 0; c < recs.Columns(); ++c) {
    if (!Zeroed(recs.data[c], recs.max_recs))
      return ErrorMsg("Ran out of space in vekInst::Init() while allocating %s.data[%d] array.", n.c_str(),
                      static_cast<int>(c));
  }
  recs.count = 0;
  if (!Zeroed(recs.times, recs.max_recs))
    return ErrorMsg("Ran out of space in vekInst::Init() while allocating %s.times array.", n.c_str());
  if (!Zeroed(recs.dates, recs.max_recs))
    return ErrorMsg("Ran out of space in vekInst::Init() while allocating %s.dates array.", n.c_str());
  if (!Zeroed(recs.minutes, recs.max_recs))
    return ErrorMsg("Ran out of space in vekInst::Init() while allocating %s.minutes array.", n.c_str());
  return 0;
}

int InitRecordSets(RecordSet& srec, RecordSet& lrec, RecordSet& erec) {
  DebugMsg("vekInst::Init()");
  DebugMsg("srec.max_data: %d  .max_recs: %d", static_cast<int>(srec.max_data), static_cast<int>(srec.max_recs));
  DebugMsg("lrec.max_data: %d  .max_recs: %d", static_cast<int>(lrec.max_data), static_cast<int>(lrec.max_recs));
  DebugMsg("erec.max_data: %d  .max_recs: %d", static_cast<int>(erec.max_data), static_cast<int>(erec.max_recs));
  for (RecordSet* r : {&srec, &lrec, &erec})
    if (InitRecordSet(*r) < 0) return -1;
  return 0;
}

int ReallocRecs(RecordSet& recs, unsigned rows) {
  DebugMsg("ReallocRecs(%p, %u); r->max_recs: %u", static_cast<void*>(&recs), rows, recs.max_recs);
  const unsigned old_max = recs.max_recs;
  uint64_t new_max = old_max;
  if (old_max >= rows) {
    DebugMsg("Not (re)allocating in ReallocRecs()");
  } else {
    // Grows from the old capacity in steps of 256, rounded up: going from 100 to at least 300 rows
    // needs 200 more, which is one step, so 356. The sum is done in 64 bits to test the limit
    // below.
    new_max = old_max + (uint64_t{rows} - old_max + kGrowStep - 1) / kGrowStep * kGrowStep;
    if (new_max > UINT32_MAX) return ErrorMsg("Out of memory in ReallocRecs().");
    DebugMsg("Reallocating REC memory from %d to %d", static_cast<int>(old_max), static_cast<int>(new_max));
  }
  // Arrays shorter than the capacity (a column added after Init) are brought up to it as well.
  const size_t n = static_cast<size_t>(new_max);
  bool ok = Resize(recs.times, std::max(n, recs.times.size())) && Resize(recs.dates, std::max(n, recs.dates.size())) &&
            Resize(recs.minutes, std::max(n, recs.minutes.size()));
  for (unsigned c = 0; ok && c < recs.Columns(); ++c) ok = Resize(recs.data[c], std::max(n, recs.data[c].size()));
  // Arrays resized before the failure keep their new length, while the capacity and the rows stay
  // as they were.
  if (!ok) {
    recs.max_recs = old_max;
    return ErrorMsg("Out of memory in ReallocRecs().");
  }
  recs.max_recs = static_cast<unsigned>(new_max);
  return 0;
}

void SortRecs(RecordSet& recs) {
  const unsigned n = std::min<size_t>(recs.count, recs.minutes.size());
  if (n < 2 || std::is_sorted(recs.minutes.begin(), recs.minutes.begin() + n)) return;
  // order[i] is the row that moves to i: minutes 30, 10, 20 give 1, 2, 0. The stable sort keeps
  // rows of the same minute in their present order.
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return recs.minutes[a] < recs.minutes[b]; });
  std::vector<TimeText> t;
  std::vector<DateText> d;
  std::vector<uint32_t> u;
  Permute(recs.times, order, t);
  Permute(recs.dates, order, d);
  Permute(recs.minutes, order, u);
  // Permute reads up to row n - 1, so a shorter column is left alone.
  for (unsigned c = 0; c < recs.Columns(); ++c)
    if (recs.data[c].size() >= n) Permute(recs.data[c], order, u);
}

int RemoveDuplicateRecs(RecordSet& recs) {
  const unsigned n = std::min<size_t>(recs.count, recs.minutes.size());
  if (n < 2) return 0;
  // One pass with the removal rule of the row-by-row scan: a row equal to its successor goes,
  // and the scan then resumes past that successor.
  unsigned out = 0;
  int removed = 0;
  const unsigned cols = recs.Columns();
  // out never passes from, so the copy overwrites only rows already dealt with.
  auto keep = [&](unsigned from) {
    if (from != out) {
      recs.times[out] = recs.times[from];
      recs.dates[out] = recs.dates[from];
      recs.minutes[out] = recs.minutes[from];
      for (unsigned c = 0; c < cols; ++c)
        if (from < recs.data[c].size()) recs.data[c][out] = recs.data[c][from];
    }
    ++out;
  };
  unsigned j = 0;
  while (j < n) {
    if (j + 1 < n && recs.minutes[j] == recs.minutes[j + 1]) {
      DebugMsg("duplicate entry at %d (%lu)", static_cast<int>(out), static_cast<unsigned long>(recs.minutes[j]));
      ++removed;
      // The later row of the pair stays. Minutes 5, 5, 7 keep rows 1 and 2; with 5, 5, 5 the third
      // row has no partner left and also stays.
      keep(j + 1);
      j += 2;
    } else {
      keep(j);
      ++j;
    }
  }
  // Clears the freed rows so that nothing old remains between the new count and the former one;
  // the capacity is unchanged.
  for (unsigned r = out; r < n; ++r) {
    recs.times[r] = TimeText{};
    recs.dates[r] = DateText{};
    recs.minutes[r] = 0;
    for (unsigned c = 0; c < cols; ++c)
      if (r < recs.data[c].size()) recs.data[c][r] = 0;
  }
  recs.count = out;
  return removed;
}
