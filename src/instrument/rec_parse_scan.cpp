// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/rec_parse_scan.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool StartsWithHexPrefix(const char* q, const char* lim) {
  return lim - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X');
}

inline const char* SkipBlanks(const char* p, const char* e) {
  while (p < e && IsBlank(*p)) ++p;
  return p;
}

// Integer text as strtoul reads it: optional sign, optional 0x for base 16, digits.
// Returns the end of what was read (== p when nothing matched); magnitude saturates.
const char* ReadInteger(const char* p, const char* lim, int base, bool& negative, uint64_t& magnitude) {
  const char* q = p;
  negative = false;
  if (q < lim && (*q == '+' || *q == '-')) negative = *q++ == '-';
  // The prefix is skipped only if a hex digit follows; otherwise 0xg reads as 0 and stops at the
  // x.
  if (base == 16 && lim - q >= 3 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(q[2])))
    q += 2;
  magnitude = 0;
  auto [end, ec] = std::from_chars(q, lim, magnitude, base);
  // Returning p rather than q gives a lone sign back, so it counts as no match.
  if (end == q) return p;
  // On overflow from_chars leaves the value unset but has stepped past the digits, so the largest
  // value is put in its place.
  if (ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<uint64_t>::max();
  return end;
}


// A float text whose value a float cannot hold: what strtof gives (±inf, 0 or a subnormal),
// without the C library's locale-dependent reading.
float OutOfRangeFloat(const char* q, const char* end) {
  const bool hex = StartsWithHexPrefix(q, end);
  double d = 0;
  auto r = hex ? std::from_chars(q + 2, end, d, std::chars_format::hex) : std::from_chars(q, end, d);
  // A double still holds this text: 1e39 becomes infinity, and 1e-50 narrows to 0.
  if (r.ec == std::errc()) {
    if (std::fabs(d) > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
  }
  // Out of a double's range too: a negative exponent means tiny, anything else huge.
  for (const char* s = q + (hex ? 2 : 0); s + 1 < end; ++s)
    if ((*s == 'e' || *s == 'E' || (hex && (*s == 'p' || *s == 'P'))) && s[1] == '-') return 0.0f;
  return std::numeric_limits<float>::infinity();
}

// Float text as strtof reads it: optional sign, decimal or 0x hexadecimal form, inf, nan.
const char* ReadFloat(const char* p, const char* lim, float& value) {
  const char* q = p;
  bool negative = false;
  if (q < lim && (*q == '+' || *q == '-')) negative = *q++ == '-';
  std::from_chars_result r;
  float v = 0;
  if (StartsWithHexPrefix(q, lim)) {
    r = std::from_chars(q + 2, lim, v, std::chars_format::hex);
    if (r.ptr == q + 2) {  // "0x" with no hexadecimal digits reads as 0
      r = std::from_chars(q, q + 1, v);
    }
  } else {
    r = std::from_chars(q, lim, v);
  }
  if (r.ptr == q) return p;
  if (r.ec == std::errc::result_out_of_range) v = OutOfRangeFloat(q, r.ptr);
  value = negative ? -v : v;
  return r.ptr;
}

void CopyText(char* dest, size_t capacity, const char* p, size_t n) {
  // One byte is kept for the ending zero, so capacity must be at least 1.
  n = std::min(n, capacity - 1);
  std::memcpy(dest, p, n);
  dest[n] = 0;
}
}  // namespace

RecScanFormat::RecScanFormat(std::string_view format) {
  const char* p = format.data();
  const char* e = p + format.size();
  while (p < e && *p) {
    char c = *p;
    if (IsBlank(c)) {
      while (p < e && IsBlank(*p)) ++p;
      // A run of blanks becomes one op, which matches any number of blanks in the text, none
      // included.
      ops_.push_back({Kind::Blank, 0, false, 32, 0});
      continue;
    }
    if (c != '%') {
      ops_.push_back({Kind::Literal, c, false, 32, 0});
      ++p;
      continue;
    }
    ++p;
    if (p < e && *p == '%') {  // "%%": a literal percent sign, after any blanks
      ops_.push_back({Kind::Blank, 0, false, 32, 0});
      ops_.push_back({Kind::Literal, '%', false, 32, 0});
      ++p;
      continue;
    }
    Op op{Kind::Unknown, 0, false, 32, 0};
    if (p < e && *p == '*') {
      op.suppress = true;
      ++p;
    }
    while (p < e && *p >= '0' && *p <= '9') {
      // Capped at each digit so that a long width cannot overflow 32 bits; a width of 0 means no
      // limit.
      op.width = std::min<uint32_t>(op.width * 10 + static_cast<uint32_t>(*p - '0'), 1u << 20);
      ++p;
    }
    // Length letters: every value lands in a 32-bit slot; h and hh write only part of it.
    while (p < e && std::strchr("hlLqjzt", *p) && *p) {
      // h gives 16 bits and hh 8, so %hhd on 300 stores 44.
      if (*p == 'h') op.bits = op.bits == 16 ? 8 : 16;
      ++p;
    }
    char conv = p < e ? *p : 0;
    if (p < e) ++p;
    switch (conv) {
      case 's': op.kind = Kind::Text; break;
      case 'd': op.kind = Kind::Signed; break;
      case 'u': op.kind = Kind::Unsigned; break;
      case 'x':
      case 'X': op.kind = Kind::Hex; break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': op.kind = Kind::Float; break;
      default:
        op.kind = Kind::Unknown;
        // A format that ends right after the percent sign or its modifiers is reported as %.
        if (!bad_) bad_ = conv ? conv : '%';
        break;
    }
    op.literal = conv;
    ops_.push_back(op);
    if (op.kind == Kind::Unknown) break;  // nothing after it can be reached
  }
}

int RecScanFormat::Scan(std::string_view text, RecordSet& recs, unsigned row) const {
  const char* p = text.data();
  const char* const e = p + text.size();
  int done = 0;
  unsigned arg = 0;
  const unsigned columns = recs.Columns();
  // Text running out before the first counted conversion gives -1, as opposed to 0 for text that
  // is there but does not match.
  auto ended = [&] { return done == 0 ? -1 : done; };

  for (const Op& op : ops_) {
    switch (op.kind) {
      case Kind::Blank:
        p = SkipBlanks(p, e);
        continue;
      case Kind::Literal:
        if (p == e) return ended();
        if (*p != op.literal) return done;
        ++p;
        continue;
      case Kind::Unknown:
        return done;
      default:
        break;
    }
    p = SkipBlanks(p, e);
    if (p == e) return ended();
    // The width counts from the first non-blank character: %2d%2d on 1234 reads 12 and 34.
    const char* lim = op.width ? p + std::min<size_t>(op.width, static_cast<size_t>(e - p)) : e;

    uint32_t slot = 0;
    if (op.kind == Kind::Text) {
      const char* q = p;
      while (q < lim && !IsBlank(*q)) ++q;
      if (!op.suppress) {
        // Only the first two counted conversions can fill the time and date; later %s words are
        // counted but kept nowhere.
        if (arg == 0 && row < recs.times.size())
          CopyText(recs.times[row].data(), kTimeTextSize, p, static_cast<size_t>(q - p));
        else if (arg == 1 && row < recs.dates.size())
          CopyText(recs.dates[row].data(), kDateTextSize, p, static_cast<size_t>(q - p));
      }
      p = q;
    } else if (op.kind == Kind::Float) {
      float v = 0;
      const char* q = ReadFloat(p, lim, v);
      if (q == p) return done;
      slot = std::bit_cast<uint32_t>(v);
      p = q;
    } else {
      bool negative = false;
      uint64_t magnitude = 0;
      const char* q = ReadInteger(p, lim, op.kind == Kind::Hex ? 16 : 10, negative, magnitude);
      if (q == p) return done;
      if (op.kind == Kind::Signed) {
        // strtol saturates at the range of a long, then the value is cut to the slot.
        int64_t v;
        // Zero minus the unsigned magnitude gives the two's complement pattern, also for 2^63,
        // which has no positive int64_t.
        if (negative)
          v = magnitude > uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min() : static_cast<int64_t>(0 - magnitude);
        else
          v = magnitude > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                         : static_cast<int64_t>(magnitude);
        // Only the low 32 bits are kept: 4294967297 stores 1.
        slot = static_cast<uint32_t>(static_cast<uint64_t>(v));
      } else {
        // %u accepts a minus sign and wraps, so -1 stores 0xFFFFFFFF.
        slot = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
      }
      if (op.bits == 16) slot &= 0xFFFFu;
      if (op.bits == 8) slot &= 0xFFu;
      p = q;
    }
    if (op.suppress) continue;
    // Arguments 0 and 1 are time and date, so argument 2 goes to column 0. Beyond the columns or
    // rows a value is still counted.
    if (op.kind != Kind::Text && arg >= 2 && arg - 2 < columns) {
      auto& column = recs.data[arg - 2];
      if (row < column.size()) column[row] = slot;
    }
    ++arg;
    ++done;
  }
  return done;
}

int ScanUnsignedList(std::string_view text, char sep, unsigned* out, int max) {
  const char* p = text.data();
  const char* e = p + text.size();
  for (int i = 0; i < max; ++i) {
    if (i > 0) {
      // The separator must follow the number directly, while blanks after it are skipped: "3, 4,x"
      // gives 2 and "3 ,4" gives 1.
      if (p == e || *p != sep) return i;
      ++p;
    }
    p = SkipBlanks(p, e);
    if (p == e) return i == 0 ? -1 : i;
    bool negative = false;
    uint64_t magnitude = 0;
    const char* q = ReadInteger(p, e, 10, negative, magnitude);
    if (q == p) return i;
    out[i] = static_cast<unsigned>(negative ? 0 - magnitude : magnitude);
    p = q;
  }
  return max;
}
