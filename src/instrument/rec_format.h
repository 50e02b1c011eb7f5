// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

#include "instrument/record_set.h"

// Text of a store's rows for the window, data files and the data service. With `titles` only
// the title line; otherwise rows first .. first + n - 1 (rows past the store's count are left
// out). Columns are separated by `separator`; each line ends with `line_end`, and with an empty
// line end each line ends with a zero byte instead, so the result is a sequence of
// zero-terminated lines. `layout_capable` is the instrument's: its flag value is column 0.
// The status flags show as symbols, or as a raw hexadecimal number with Preferences rawflags.
std::string FormatRec(const RecordSet& recs, unsigned first, unsigned n, bool titles, std::string_view separator,
                      std::string_view line_end, bool layout_capable);

// A float as printf's "%g" writes it, into `buf` (48 bytes at least) → the end of the text.
char* FloatG(char* buf, float v);

// The eight flag symbols of the low 16 bits of a flag value, lowest bits first: "-", "L", "H", "?".
std::string FlagSymbols(uint32_t flags);
