// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A column-wise table of datalogger records: per row a time text, a date text and a minute
// count, per column one 32-bit value (integer or float by the column's type letter).
inline constexpr unsigned kMaxDataColumns = 40;
inline constexpr size_t kTimeTextSize = 6;  // "hh:mm" and its terminator
inline constexpr size_t kDateTextSize = 9;  // "mm-dd-yy" and its terminator

using TimeText = std::array<char, kTimeTextSize>;
using DateText = std::array<char, kDateTextSize>;

struct RecordSet {
  std::string name;     // "SRec", "LRec" or "ERec"
  std::string aformat;  // ASCII record format; empty when not known
  std::string bformat;  // binary record format; empty when not known
  unsigned max_recs = 1;
  std::vector<TimeText> times;
  std::vector<DateText> dates;
  std::vector<uint32_t> minutes;
  // Column titles; columns past the end have no title. "flags" marks the status-flag column.
  std::vector<std::string> titles;
  std::array<std::vector<uint32_t>, kMaxDataColumns> data;
  std::array<char, kMaxDataColumns> types{};
  unsigned max_data = kMaxDataColumns;
  unsigned count = 0;

  RecordSet() = default;
  RecordSet(const char* store_name, unsigned capacity) : name(store_name), max_recs(capacity) {}

  // Columns in use, never more than the store has.
  unsigned Columns() const { return max_data < kMaxDataColumns ? max_data : kMaxDataColumns; }

  // True once Init has given the store its arrays.
  bool HasArrays() const { return !minutes.empty(); }

  // Whether column c has a title (the title walk stops at the first column without one).
  bool HasTitle(unsigned c) const { return c < titles.size(); }

  float FloatAt(unsigned col, unsigned row) const { return std::bit_cast<float>(data[col][row]); }
  int32_t IntAt(unsigned col, unsigned row) const { return static_cast<int32_t>(data[col][row]); }
  uint32_t UintAt(unsigned col, unsigned row) const { return data[col][row]; }
  void SetFloat(unsigned col, unsigned row, float v) { data[col][row] = std::bit_cast<uint32_t>(v); }
  void SetInt(unsigned col, unsigned row, int32_t v) { data[col][row] = static_cast<uint32_t>(v); }

  std::string TimeAt(unsigned row) const { return times[row].data(); }
  std::string DateAt(unsigned row) const { return dates[row].data(); }
};

// Allocates one store: max_data zeroed value arrays and zeroed times, dates and minutes of
// max_recs rows; count becomes 0. Reports what failed → -1.
int InitRecordSet(RecordSet& recs);

// Init of the instrument: the three stores in the order srec, lrec, erec → 0 or -1.
int InitRecordSets(RecordSet& srec, RecordSet& lrec, RecordSet& erec);

// Makes room for at least `rows` rows, growing in steps of 256 → 0 or -1 (store unchanged
// in capacity). Also gives every column below max_data its full length, so a store whose
// max_data grew after Init can be filled safely.
int ReallocRecs(RecordSet& recs, unsigned rows);

// Sorts the rows by minute count, ascending, moving texts and column values along.
void SortRecs(RecordSet& recs);

// Removes the first row of each pair of neighbours with equal minute counts → rows removed.
int RemoveDuplicateRecs(RecordSet& recs);

// Tests replace the allocator's answer to see the out-of-memory paths: the hook is asked
// before each array is sized and refuses by returning true.
using RecordAllocHook = bool (*)(size_t bytes);
void SetRecordAllocHook(RecordAllocHook hook);
