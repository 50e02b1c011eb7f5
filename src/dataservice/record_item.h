// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

// A record item of an instrument topic: a store name ("srec" or "lrec", any case) and an
// optional range, as in "lrec(2, 4)": rows 2 to 5.
struct RecordItem {
  std::string store;  // "srec" or "lrec"
  unsigned first = 0;
  unsigned count = 1;
};

// Reads `item`: blanks, a name of letters (at most 98, lower-cased), then optionally blanks,
// "(", blanks, a first row of decimal digits, blanks and, only after a first row, "," blanks
// and a count of decimal digits. A closing parenthesis is not needed; what follows is ignored.
// Numbers too large for a row number stand for the largest one. → false when the name is not
// "srec" or "lrec".
bool ParseRecordItem(std::string_view item, RecordItem& out);
