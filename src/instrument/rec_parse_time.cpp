// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "base/messages.h"
#include "instrument/rec_parse.h"

namespace {
// Turns time and date texts into a count of minutes since the start of kFirstYear, the number
// records are sorted and compared by. set_timestamp picks the digits out of the fixed layouts
// HH:MM and MM-DD-YY and passes them to MinuteCount, which adds a year start from a compile-time
// table, the days before the month and the time of day. Missing digits read as 0 and date parts
// out of range are moved to the nearest limit, so a bad text still gives a number.
constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr std::array<uint32_t, kYearCount> MakeYearStarts() {
  std::array<uint32_t, kYearCount> t{};
  uint32_t m = 0;
  for (int i = 0; i < kYearCount; ++i) {
    t[i] = m;
    m += (IsLeap(kFirstYear + i) ? 366u : 365u) * 24u * 60u;
  }
  return t;
}

constexpr std::array<uint32_t, kYearCount> kYearStarts = MakeYearStarts();

// Row 1 is for leap years: 1 March has 60 days before it there and 59 in row 0.
constexpr uint16_t kDaysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// Up to two digits of a fixed-layout text, as atoi reads them; 0 when there are none.
int TwoDigits(const char* text, size_t offset, size_t capacity) {
  int v = 0;
  for (size_t i = offset; i < capacity && i < offset + 2 && text[i] >= '0' && text[i] <= '9'; ++i)
    v = v * 10 + (text[i] - '0');
  return v;
}

// The length of a text of at most `capacity` bytes, so offsets are only read inside it.
size_t BoundedLength(const char* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}
}  // namespace

const std::array<uint32_t, kYearCount>& YearStartTable() { return kYearStarts; }

uint32_t MinuteCount(int year, int month, int day, int hour, int minute) {
  const int y = std::clamp(year, kFirstYear, kFirstYear + kYearCount - 1);
  const int mo = std::clamp(month, 1, 12);
  const int d = std::clamp(day, 1, 31);
  if (y != year || mo != month || d != day)
    DebugMsg("Date %d-%d-%d outside the minute count's range; using %d-%d-%d", month, day, year, mo, d, y);
  const uint32_t days = kDaysBefore[IsLeap(y) ? 1 : 0][mo - 1] + static_cast<uint32_t>(d - 1);
  // Hour and minute are not clamped, so 24:00 runs into the next day. 64 bits keep the sum from
  // wrapping before the clamp.
  const int64_t m = int64_t{kYearStarts[y - kFirstYear]} + (int64_t{days} * 24 + hour) * 60 + minute;
  return static_cast<uint32_t>(std::clamp<int64_t>(m, 0, UINT32_MAX));
}

uint32_t set_timestamp(const char* time_text, const char* date_text) {
  const size_t tl = BoundedLength(time_text, kTimeTextSize);
  const size_t dl = BoundedLength(date_text, kDateTextSize);
  const int hour = TwoDigits(time_text, 0, tl), minute = TwoDigits(time_text, 3, tl);
  const int month = TwoDigits(date_text, 0, dl), day = TwoDigits(date_text, 3, dl);
  const int yy = TwoDigits(date_text, 6, dl);
  // Two-digit years split at 50: 49 is 2049 and 50 is 1950.
  const int year = yy < 50 ? 2000 + yy : 1900 + yy;
  const uint32_t m = MinuteCount(year, month, day, hour, minute);
  DebugMsg("set_timestamp: %.*s %.*s min_dest: %lu", static_cast<int>(tl), time_text, static_cast<int>(dl), date_text,
           static_cast<unsigned long>(m));
  return m;
}
