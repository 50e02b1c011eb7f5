// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/erec_values.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/messages.h"

namespace {
// One field of the record as an item reads it: a text (time, date) or a number held both as
// an integer and as a floating value.
struct FieldValue {
  // Selects which members count: text when set, otherwise i and v.
  bool is_text = false;
  std::string text;
  int64_t i = 0;
  double v = 0;
};

// The value of data index d (-2 time, -1 date, 0 ... the data fields) by its type letter.
FieldValue ReadData(const ERecValues& values, int d) {
  FieldValue f;
  // Time and date have no slot in the arrays, so their letters are fixed here. The caller must
  // keep d between -2 and the last column.
  const char type = d == -2 ? 't' : d == -1 ? 'D' : values.types[static_cast<size_t>(d)];
  const uint32_t raw = d >= 0 ? values.data[static_cast<size_t>(d)] : 0;
  switch (type) {
    case 'A':
    case 'C':
    case 'L':
    case 'M':
    case 'N':
      // Unsigned letters widen the raw bits unchanged: 0xFFFFFFFF reads as 4294967295, where the
      // signed letters below give -1.
      f.i = raw;
      f.v = static_cast<double>(f.i);
      break;
    case 'c':
    case 'l':
    case 'm':
    case 'n':
      f.i = static_cast<int32_t>(raw);
      f.v = static_cast<double>(f.i);
      break;
    case 'E':
    case 'e':
    case 'f':
      // Only v is set. The integer stays 0, so bit fields, translations, alarm sources and
      // indirect precisions read 0 from a floating field.
      f.v = std::bit_cast<float>(raw);
      break;
    case 'D':
      f.is_text = true;
      f.text = values.date;
      break;
    case 't':
      f.is_text = true;
      f.text = values.time;
      break;
    default:
      // An unknown letter is reported and the field then reads as the number 0.
      ErrorMsg("Unrecognized type %d in vekInstDialog::ParseBinERecResponse", type);
      break;
  }
  return f;
}

// The integer value of a field named by number (alarm sources, indirect precisions): 0 beyond
// the record's fields.
int64_t IntegerOfField(const ERecValues& values, uint32_t field) {
  // Field numbers start at 1 with the time and 2 with the date, so field 3 is data index 0.
  // Widening before the subtraction keeps fields 0 to 2 negative instead of wrapping, and the next
  // line turns them into 0.
  const int64_t d = static_cast<int64_t>(field) - 3;
  if (d < 0 || d >= static_cast<int64_t>(values.max_data) || d >= static_cast<int64_t>(kMaxDataColumns)) return 0;
  const FieldValue f = ReadData(values, static_cast<int>(d));
  return f.is_text ? 0 : f.i;
}

// v towards zero as a whole number; out-of-range values stop at the ends.
int64_t Truncate(double v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // The limit lies a little under 2^63 (about 9.223e18), so whatever passes both tests fits the
  // cast.
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // Values come from 32-bit integers or floats, so the longest number, a float with ten decimals,
  // needs about 51 characters. vsnprintf would cut anything longer.
  char buffer[128];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string FormatNumber(const ScreenItem& item, const ERecValues& values, double v) {
  switch (item.format) {
    case 'b': {
      // For this format the precision is the number of binary digits, highest first: precision 4
      // shows 5 as "0101".
      const int n = item.precision >= 0 ? item.precision : 32;
      const uint64_t bits = static_cast<uint64_t>(Truncate(v));
      std::string s;
      for (int k = n - 1; k >= 0; k--) s += (bits >> k & 1) ? '1' : '0';
      return s;
    }
    case 'd': {
      const int64_t t = Truncate(v);
      return v >= 0 ? Printf("%" PRIu64, static_cast<uint64_t>(t)) : Printf("%" PRId64, t);
    }
    case 'f': {
      int precision = item.precision;
      // An indirect precision is itself a field number: 5 reads data index 2, and a 3 found there
      // gives three decimals. The clamp keeps an odd value in the record from asking for a
      // negative or huge width.
      if (item.indirect) precision = static_cast<int>(std::clamp<int64_t>(IntegerOfField(values, item.precision), 0, 10));
      // Only a direct precision can still be negative here; it leaves the number of digits to %g.
      if (precision < 0) return Printf("%g", v);
      return Printf("%.*f", std::min(precision, 10), v);
    }
    case 'x': {
      const int64_t t = Truncate(v);
      // As the 32-bit value the instrument sent.
      if (t >= INT32_MIN && t <= static_cast<int64_t>(UINT32_MAX))
        return Printf("%" PRIx32, static_cast<uint32_t>(t));
      // Reached only by floating fields too large for 32 bits: 2^33 prints as 200000000.
      return Printf("%" PRIx64, static_cast<uint64_t>(t));
    }
    default:
      WarningMsg("Unrecognized format %d in ParseERecResponse", item.format);
      return Printf("%" PRId64, Truncate(v));
  }
}
}  // namespace

ERecValues LastERecValues(const RecordSet& erec) {
  ERecValues values;
  // The untouched result has valid false, and leaving here also keeps count - 1 from wrapping on
  // an empty store.
  if (erec.count == 0 || !erec.HasArrays()) return values;
  const unsigned row = erec.count - 1;
  values.valid = true;
  values.max_data = erec.Columns();
  values.types = erec.types;
  // A column shorter than the row count supplies 0 instead of being read past its end.
  for (unsigned c = 0; c < values.max_data; c++)
    values.data[c] = row < erec.data[c].size() ? erec.data[c][row] : 0;
  values.time = erec.TimeAt(row);
  values.date = erec.DateAt(row);
  return values;
}

std::string ItemValueText(const ScreenItem& item, const ERecValues& values) {
  int d = static_cast<int>(item.field) - 3;
  const int max_data = static_cast<int>(values.max_data);
  // The upper bound is applied before the lower one: with max_data 6, field 9 gives d 6 and is
  // moved to 5. With no data columns at all, d becomes -1, the date.
  if (d >= max_data) {
    WarningMsg("Source (%d) is greater than max_data (%d + 3); adjusting.", static_cast<int>(item.field), max_data);
    d = max_data - 1;
  }
  if (d < -2) {
    WarningMsg("Source (%d) is less than, zero; adjusting.", static_cast<int>(item.field));
    d = -2;
  }
  FieldValue f = ReadData(values, d);
  // Time and date leave here, so bit fields, translations and formats apply to numbers only.
  if (f.is_text) return f.text.substr(0, 31);

  if (item.has_bitfield) {
    // Bits start ... end of the 32-bit value; a field reaching bit 31 or past it keeps its top bits.
    const uint64_t upper = item.bit_end + 1 >= 64 ? ~0ull : (1ull << (item.bit_end + 1));
    const uint64_t lower = item.bit_start >= 64 ? 0 : (1ull << item.bit_start);
    // Bits 4 to 7 give 256 - 16 = 0xF0, so a raw 0xA5 is masked to 0xA0 and shifted down to 10.
    // The bounds are 64-bit because an end at bit 31 needs 2^32.
    const uint32_t mask = static_cast<uint32_t>(upper - lower);
    const uint32_t u = static_cast<uint32_t>(f.i) & mask;
    // Shifting a 32-bit value by 32 or more is undefined, so such a start yields 0.
    f.i = item.bit_start >= 32 ? 0 : u >> item.bit_start;
    // FormatNumber sees only v, so it must follow the extracted integer.
    f.v = static_cast<double>(f.i);
  }
  if (item.has_translations && item.n_translations() > 0) {
    if (f.i < 0) {
      WarningMsg("Negative intval (%ld) for \"%s\" corrected to 0", static_cast<long>(f.i), item.name.c_str());
      f.i = 0;
    }
    if (f.i > item.n_translations() - 1) {
      WarningMsg("Out of range intval (%ld) for \"%s\" corrected to max (%d)", static_cast<long>(f.i),
                 item.name.c_str(), item.n_translations() - 1);
      // With three translations an index of 5 shows the last one, index 2.
      f.i = item.n_translations() - 1;
    }
    return item.translations[static_cast<size_t>(f.i)];
  }
  return FormatNumber(item, values, f.v);
}

TColor ItemAlarmColour(const ScreenItem& item, const ERecValues& values, TColor current) {
  // Handing back the current colour makes the caller see no change.
  if (!item.has_alarm) return current;
  const uint32_t s = static_cast<uint32_t>(IntegerOfField(values, item.alarm_source));
  // One shared bit is enough: with low mask 1 and high mask 2, a source of 3 gives White, 1 Blue,
  // 2 Red and 0 Black.
  const bool low = s & item.alarm_low, high = s & item.alarm_high;
  if (low && high) return White;
  if (low) return Blue;
  if (high) return Red;
  return Black;
}

ItemChanges ParseBinERecResponse(const ERecValues& values, ScreenItems& items) {
  ItemChanges changed;
  if (!values.valid) return changed;
  const int n = std::min(items.n_items, kItemSlots);
  for (int i = 0; i < n; i++) {
    ScreenItem& item = items.items[i];
    // Field 0 marks an item that shows no record value; its text and colour stay as they are.
    if (item.field == 0) continue;
    std::string text = ItemValueText(item, values);
    // The new text goes through SetValue on a scratch item, so two stored values are compared and
    // the real item is touched only on a difference.
    ScreenItem shown;
    shown.SetValue(text);
    if (shown.value != item.value) {
      item.value = shown.value;
      changed.set(static_cast<size_t>(i));
    }
    const TColor colour = ItemAlarmColour(item, values, item.value_colour);
    // A colour change alone also marks the item, using the same bit as a text change.
    if (!(colour == item.value_colour)) {
      item.value_colour = colour;
      changed.set(static_cast<size_t>(i));
    }
  }
  return changed;
}
