// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "instrument/record_set.h"

// Record formats and record parsing. The parsers work on a store and a reply; what they need
// of the instrument comes through RecQuery, which the instrument object implements.

// What the parsers ask of the instrument that owns the store.
class RecQuery {
 public:
  virtual ~RecQuery() = default;
  // The instrument's Init: gives all three of its stores their arrays → 0 or -1.
  virtual int Init() = 0;
  // Sends "Date" and reads the reply (no report, auxiliary buffer, no check); `value` gets the
  // reply value of the auxiliary buffer. Returns what ReadResponse returned (or SendCommand's
  // failure).
  virtual int QueryDate(std::string& value) = 0;
  // Rows first .. first + n - 1 were added to `recs`; the instrument advises data-service
  // clients when it is erec, and tells its observer.
  virtual void RowsAdded(RecordSet& recs, unsigned first, unsigned n) = 0;
};

// The instrument's side of a parse: its reply separator, its base year (read and written) and
// the queries above.
struct RecParseEnv {
  RecQuery& query;
  unsigned& base_year;
  char separator = 10;
  // Set once this download has asked for the year, cleared when its records cross a year end:
  // a download asks "Date" once, not once per chunk. None: every parse with `wrap` asks.
  bool* year_asked = nullptr;
};

// Minute count: minutes since 1950-01-01 00:00, for the years 1950 through 2049.
inline constexpr int kFirstYear = 1950;
inline constexpr int kYearCount = 100;
// Minutes from 1950-01-01 to 1 January of each year 1950..2049.
const std::array<uint32_t, kYearCount>& YearStartTable();
// The moment's minute count. A year outside 1950..2049, a month outside 1..12 or a day
// outside 1..31 is brought into range (with a debug message); hour and minute count as given.
uint32_t MinuteCount(int year, int month, int day, int hour, int minute);
// The minute count of a row's "hh:mm" and "mm-dd-yy" texts.
uint32_t set_timestamp(const char* time_text, const char* date_text);

// Column types from the ASCII and from the binary format → 0.
int ParseOldFormat(RecordSet& recs);
int ParseBinFormat(RecordSet& recs);

// The entry point for record replies: dispatches on the first byte → records added, 0 or -1.
// `reply` is the reply buffer with its size (the parsers never read past it).
int ParseRecResponse(RecordSet& recs, std::string_view reply, unsigned n_recs, bool wrap, RecParseEnv& env);
// ASCII records: doParseRecResponse, then count grows by its result.
int ParseOldRecResponse(RecordSet& recs, std::string_view text, unsigned n_recs, bool wrap, RecParseEnv& env);
// The body of the ASCII parser: fills rows from count on with the records of the text, at most
// n_recs of them, each with at least its time and date → the rows filled, or -1.
// The text ends at its size or at its first zero byte.
int doParseRecResponse(RecordSet& recs, std::string_view text, unsigned n_recs, bool wrap, RecParseEnv& env);
// A binary block of records (type byte, 16-bit length, fields) → records added or -1.
int ParseBinRecResponse(RecordSet& recs, std::string_view block, unsigned n_recs, RecParseEnv& env);
