// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "base/messages.h"
#include "instrument/rec_parse.h"
#include "instrument/rec_parse_scan.h"

namespace {
// Where the record after the one at `pos` starts: past the next separator, at a line whose
// third character is ':' (its time "hh:mm"); the text's end when there is none.
size_t NextRecord(std::string_view text, size_t pos, char separator) {
  for (;;) {
    const size_t s = text.find(separator, pos);
    if (s == std::string_view::npos) return text.size();
    pos = s + 1;
    if (pos >= text.size()) return text.size();
    if (pos + 2 < text.size() && text[pos + 2] == ':') return pos;
  }
}

// The year from the instrument's "Date" reply; 0 when the reply has no year.
unsigned QueryYear(RecParseEnv& env, bool& answered) {
  std::string value;
  answered = env.query.QueryDate(value) >= 0;
  unsigned n[3] = {0, 0, 0};
  const char sep = value.find('-') != std::string::npos ? '-' : '/';
  if (ScanUnsignedList(value, sep, n, 3) < 3) {
    answered = false;
    return 0;
  }
  return n[2];
}

// A year as records write it: two digits 00..49 are 2000.., 50..99 and other short forms 1900..
int FullYear(unsigned y) {
  if (y < 50) return static_cast<int>(y) + 2000;
  if (y < 1900) return static_cast<int>(y) + 1900;
  return static_cast<int>(std::min(y, 9999u));
}
}  // namespace

int doParseRecResponse(RecordSet& recs, std::string_view text, unsigned n_recs, bool wrap, RecParseEnv& env) {
  text = text.substr(0, text.find('\0'));
  DebugMsg("doParseRecResponse(%.*s, idx %d, length %d)", static_cast<int>(std::min<size_t>(text.size(), 4000)),
           text.data(), static_cast<int>(recs.count), static_cast<int>(n_recs));
  const uint64_t rows = uint64_t{recs.count} + n_recs;
  if (rows > UINT32_MAX) return ErrorMsg("Out of memory in ReallocRecs().");
  if (ReallocRecs(recs, static_cast<unsigned>(rows)) < 0) return -1;
  DebugMsg("r->aformat: %s", recs.aformat.c_str());

  const unsigned first = recs.count, columns = recs.Columns();
  const auto clear_rows = [&](unsigned from, unsigned to) {
    for (unsigned c = 0; c < columns; ++c) std::fill(recs.data[c].begin() + from, recs.data[c].begin() + to, 0u);
    std::fill(recs.times.begin() + from, recs.times.begin() + to, TimeText{});
    std::fill(recs.dates.begin() + from, recs.dates.begin() + to, DateText{});
  };
  clear_rows(first, first + n_recs);

  const RecScanFormat format(recs.aformat);
  if (format.bad_conversion())
    ErrorMsg("Unrecognized format '%c' in vekInst::doParseRecResponse", format.bad_conversion());
  const int expected = static_cast<int>(columns) + 2;
  // Only records the reply holds become rows: one that asks past the end of the instrument's
  // memory gets fewer records than it asked for, and a row without its time and date would be
  // a made-up record (dated 1 January) that the year inference takes for a year's end.
  size_t pos = 0;
  unsigned end = first;
  for (unsigned k = 0; k < n_recs; ++k) {
    const int got = format.Scan(text.substr(pos), recs, end);
    if (got != expected) ErrorMsg("Read %d data elements, expected %d", got, expected);
    pos = NextRecord(text, pos, env.separator);
    if (got >= 2)
      ++end;
    else
      clear_rows(end, end + 1);
  }

  // Only records without a year of their own need the instrument's.
  bool needs_year = false;
  for (unsigned i = first; i < end && !needs_year; ++i) {
    const std::string_view date = recs.dates[i].data();
    unsigned mdy[3] = {0, 0, 0};
    needs_year = ScanUnsignedList(date, date.find('-') != std::string_view::npos ? '-' : '/', mdy, 3) < 3;
  }
  const bool asked = env.year_asked && *env.year_asked && env.base_year != 0;
  if (needs_year && (env.base_year == 0 || wrap) && !asked) {
    if (env.year_asked) *env.year_asked = true;
    bool answered = false;
    const unsigned year = QueryYear(env, answered);
    // A failed query keeps a year already known rather than falling back to 1950.
    if (answered || env.base_year == 0)
      env.base_year = year == 0 ? 1950u : static_cast<unsigned>(FullYear(year));
    else
      DebugMsg("No year in the \"Date\" reply; keeping %u", env.base_year);
  }

  uint32_t previous = first > 0 ? recs.minutes[first - 1] : 0;
  for (unsigned i = first; i < end; ++i) {
    unsigned hm[2] = {0, 0};
    ScanUnsignedList(recs.times[i].data(), ':', hm, 2);
    const std::string_view date = recs.dates[i].data();
    unsigned mdy[3] = {0, 0, 0};
    const int n = ScanUnsignedList(date, date.find('-') != std::string_view::npos ? '-' : '/', mdy, 3);
    int year = n >= 3 ? FullYear(mdy[2]) : FullYear(env.base_year);
    const int month = std::clamp<int>(static_cast<int>(std::min(mdy[0], 13u)), 1, 12);
    const int day = std::clamp<int>(static_cast<int>(std::min(mdy[1], 31u)), 1, 31);
    const int hour = static_cast<int>(std::min(hm[0], 23u));
    const int minute = static_cast<int>(std::min(hm[1], 59u));
    recs.minutes[i] = MinuteCount(year, month, day, hour, minute);
    if (wrap) {
      while (recs.minutes[i] < previous && env.base_year < 2050) {
        ++env.base_year;
        // Across a year end the next chunk asks again, as the instrument's year may have moved.
        if (env.year_asked) *env.year_asked = false;
        year = static_cast<int>(env.base_year);
        recs.minutes[i] = MinuteCount(year, month, day, hour, minute);
      }
      previous = recs.minutes[i];
    }
    DebugMsg("%2u/%02u/%u  %2u:%02u  r->minutes[%u]: %lu", static_cast<unsigned>(month), static_cast<unsigned>(day),
             static_cast<unsigned>(year), static_cast<unsigned>(hour), static_cast<unsigned>(minute), i,
             static_cast<unsigned long>(recs.minutes[i]));
  }
  return static_cast<int>(end - first);
}

int ParseOldRecResponse(RecordSet& recs, std::string_view text, unsigned n_recs, bool wrap, RecParseEnv& env) {
  DebugMsg("vekInst::ParseOldRecResponse()");
  const int n = doParseRecResponse(recs, text, n_recs, wrap, env);
  if (n < 0) return n;
  recs.count += static_cast<unsigned>(n);
  if (n > 0) env.query.RowsAdded(recs, recs.count - static_cast<unsigned>(n), static_cast<unsigned>(n));
  return n;
}

int ParseRecResponse(RecordSet& recs, std::string_view reply, unsigned n_recs, bool wrap, RecParseEnv& env) {
  DebugMsg("vekInst::ParseRecResposne()");
  if (!recs.HasArrays()) {
    DebugMsg("Calling vekInst::Init() from within ParseRecResponse()");
    if (env.query.Init() < 0) return -1;
  }
  const unsigned char first = reply.empty() ? 0 : static_cast<unsigned char>(reply[0]);
  if (first == 1) {
    if (recs.bformat.empty()) return ErrorMsg("Data binary record formats have not been set.");
    return ParseBinRecResponse(recs, reply, n_recs, env);
  }
  if (first >= 2 && first <= 5) {
    ErrorMsg("Non-data binary response");
    return 0;
  }
  if (recs.aformat.empty()) return ErrorMsg("Data ASCII record formats have not been set.");
  return ParseOldRecResponse(recs, reply, n_recs, wrap, env);
}
