// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "instrument/record_set.h"

// The reader of ASCII record formats. A format comes from the instrument, so it is never handed
// to the C library: this scanner understands the conversions records use (%s, %d, %u, %x, %f,
// %e, %g, with widths, '*' and length letters), blanks and literal text, with the results the
// C library's scanf gives for well-formed records. Values land in the row's 32-bit slots; the
// time and date texts are cut to their 5 and 8 characters.
class RecScanFormat {
 public:
  explicit RecScanFormat(std::string_view format);

  // Scans one record from the start of `text` into row `row` of `recs`: the first conversion
  // is the time, the second the date, each following one the next column (columns past the
  // store's are read and counted but kept nowhere). Returns the conversions made, or -1 when
  // the text ended before the first (as scanf's EOF).
  int Scan(std::string_view text, RecordSet& recs, unsigned row) const;

  // The first conversion letter the scanner does not know, 0 when there is none; scanning
  // stops there as at a mismatch.
  char bad_conversion() const { return bad_; }

 private:
  enum class Kind : uint8_t { Blank, Literal, Text, Signed, Unsigned, Hex, Float, Unknown };
  struct Op {
    Kind kind;
    char literal;   // Literal: the character to match
    bool suppress;  // '*': read but not stored or counted
    uint8_t bits;   // 8, 16 or 32: how much of the slot an integer conversion writes
    uint32_t width; // 0: no limit
  };
  std::vector<Op> ops_;
  char bad_ = 0;
};

// Reads up to `max` unsigned numbers separated by `sep` as "%u<sep>%u<sep>%u" does; returns how
// many were read, or -1 when the text is empty (only blanks).
int ScanUnsignedList(std::string_view text, char sep, unsigned* out, int max);
