// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/rec_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <strings.h>
#include <vector>

#include "base/messages.h"
#include "settings/preferences.h"

namespace {
// Turns stored record rows into text lines. FormatRec first settles which columns are shown and
// where the flags come from, then writes either the title line or the rows from that same list, so
// titles and values share their widths. Each cell is a 32-bit word that AppendValue reads by its
// column's type letter, leaving floats to FloatG. Flags take their own path, through FlagSymbols
// or as plain hexadecimal, depending on the preferences.
bool IsFlagsTitle(const std::string& title) { return strcasecmp(title.c_str(), "flags") == 0; }

// The width is a minimum: longer text is written whole and pushes the rest of the line to the
// right.
void AppendPadded(std::string& out, std::string_view text, size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out.append(text);
}

}  // namespace

// Splits the shortest scientific form into sign, digits and exponent, then lays the digits out
// again by the rules of "%g". For 0.00012 the digits are "12" and the exponent -4, which gives
// "0.", three zeros and "12". No zero byte is written, so callers must use the returned end.
char* FloatG(char* buf, float v) {
  // When the shortest digits that give the float back are six or fewer, they are what
  // rounding to six digits gives as well (floats lie far closer together than six-digit
  // decimals; not so for the subnormal ones), and they are found many times faster.
  if (std::isnormal(v)) {
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) p++;
    char digits[16];
    int n = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
      if (*p != '.' && n < 16) digits[n++] = *p;
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus of "e+06" is stepped over first.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    // Values with more than six digits need rounding and go to the general conversion at the end,
    // as do zero, subnormals, infinities and NaN, which isnormal turns away.
    if (n <= 6) {
      char* out = buf;
      if (negative) *out++ = '-';
      // With six significant digits "%g" turns to exponent form below 1e-4 and from 1e6 on:
      // 1000000 has exponent 6 and becomes "1e+06".
      if (exponent < -4 || exponent >= 6) {
        *out++ = digits[0];
        if (n > 1) {
          *out++ = '.';
          for (int i = 1; i < n; ++i) *out++ = digits[i];
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        // printf writes at least two exponent digits.
        if (e < 10) *out++ = '0';
        out = std::to_chars(out, out + 4, e).ptr;
      } else if (exponent >= 0) {
        // Zeros fill in once the digits run out: 1200 has digits "12" and exponent 3. For 12.5,
        // "12" is written here and the 5 after the point.
        for (int i = 0; i <= exponent; ++i) *out++ = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
          *out++ = '.';
          for (int i = exponent + 1; i < n; ++i) *out++ = digits[i];
        }
      } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
        for (int i = 0; i < n; ++i) *out++ = digits[i];
      }
      return out;
    }
  }
  return std::to_chars(buf, buf + 48, static_cast<double>(v), std::chars_format::general, 6).ptr;
}

namespace {
// One value in its column, as printf's "%*lx", "%*lu", "%*ld" or "%*g" writes it.
void AppendValue(std::string& out, char type, uint32_t v, size_t width) {
  char buf[64];
  std::to_chars_result r{buf, std::errc()};
  switch (type) {
    case 'A': r = std::to_chars(buf, buf + sizeof buf, v, 16); break;
    case 'C':
    case 'L':
    case 'M':
    case 'N': r = std::to_chars(buf, buf + sizeof buf, v); break;
    case 'E':
    case 'e':
    // The cell holds the float's bit pattern, so it is reinterpreted, not converted as a number.
    case 'f': r.ptr = FloatG(buf, std::bit_cast<float>(v)); break;
    default: r = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(v)); break;
  }
  AppendPadded(out, std::string_view(buf, static_cast<size_t>(r.ptr - buf)), width);
}

// `index` is the column's place in the store, which differs from its place in the list once a
// flags column has been skipped.
struct Column {
  unsigned index;
  size_t width;
  bool known_type;  // a type letter the formatter knows
};
}  // namespace

// Each symbol takes two bits, starting from the lowest: 6 is binary 0110, so the first pair is 2
// ("H"), the second 1 ("L"), and the result is "HL------".
std::string FlagSymbols(uint32_t flags) {
  static constexpr char kSymbols[4] = {'-', 'L', 'H', '?'};
  std::string s(8, '-');
  for (unsigned i = 0; i < 8; ++i) s[i] = kSymbols[(flags >> (2 * i)) & 3u];
  return s;
}

std::string FormatRec(const RecordSet& recs, unsigned first, unsigned n, bool titles, std::string_view separator,
                      std::string_view line_end, bool layout_capable) {
  DebugMsg("FormatRec -- idx: %d  len: %d  titles: %d", static_cast<int>(first), static_cast<int>(n), titles ? 1 : 0);
  // The titled columns, in order, up to the first without a title; the flags column goes first.
  const unsigned columns = recs.Columns();
  std::vector<Column> shown;
  int flag_column = layout_capable && columns > 0 ? 0 : -1;
  for (unsigned c = 0; c < columns && recs.HasTitle(c); ++c) {
    const std::string& title = recs.titles[c];
    if (IsFlagsTitle(title)) {
      // Only the first column titled as flags supplies the value, and none does when column 0 is
      // already fixed as the source. All columns with that title are left out of the value
      // columns.
      if (flag_column < 0) flag_column = static_cast<int>(c);
      continue;
    }
    const char type = recs.types[c];
    const bool known = type != 0 && std::string_view("ACLMNEefclmn").find(type) != std::string_view::npos;
    shown.push_back({c, std::max<size_t>(title.size(), 8), known});
  }

  std::string out;
  unsigned rows = 0;
  if (titles) {
    rows = 1;
  } else {
    // Only rows the store holds, whatever its count says.
    const size_t held = std::min({size_t{recs.count}, recs.times.size(), recs.dates.size()});
    // Subtracting only after the comparison keeps the unsigned difference from wrapping. With 10
    // rows held, first 8 and n 5, two rows are written.
    if (first < held) rows = static_cast<unsigned>(std::min<uint64_t>(n, held - first));
  }
  // Only an estimate for the reservation; a longer line still fits, at the cost of a reallocation.
  size_t line_size = 32 + 2 * separator.size() + line_end.size();
  for (const Column& col : shown) line_size += col.width + separator.size() + 4;
  out.reserve(line_size * rows);

  for (unsigned k = 0; k < rows; ++k) {
    const unsigned row = first + k;
    if (titles) {
      out.append("Time ").append(separator).append(" Date").append(separator);
      AppendPadded(out, "  Flags", 8);
    } else {
      out.append(recs.times[row].data()).append(separator).append(" ").append(recs.dates[row].data());
      out.append(separator);
      uint32_t flags = 0;
      // Without a flags column, or with one shorter than the row, the flags stay 0 and show as
      // eight dashes.
      if (flag_column >= 0 && row < recs.data[flag_column].size()) flags = recs.data[flag_column][row];
      if (prefs.rawflags) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, flags, 16);
        out.append(buf, r.ptr);
      } else {
        out.append(FlagSymbols(flags));
      }
    }
    out.append(separator);
    for (const Column& col : shown) {
      if (titles) {
        AppendPadded(out, recs.titles[col.index], col.width);
      } else {
        if (!col.known_type) {
          out.append("????");
        } else {
          const auto& data = recs.data[col.index];
          AppendValue(out, recs.types[col.index], row < data.size() ? data[row] : 0, col.width);
        }
      }
      out.append(separator);
    }
    // Every field was followed by a separator, so the last one is taken off; with no value columns
    // that is the one after the flags.
    out.resize(out.size() - separator.size());
    if (line_end.empty())
      out.push_back('\0');
    else
      out.append(line_end);
  }
  // With an empty line end the text contains zero bytes, so this message shows just the first
  // line.
  DebugMsg("FormatRec returning: %s", out.c_str());
  return out;
}
