// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "base/messages.h"
#include "instrument/rec_parse.h"

namespace {
// Derives the type letter of each column from a record format, for code that later reads the
// 32-bit slots, such as the CSV writer. ParseOldFormat works from the ASCII format and
// ParseBinFormat from the binary one; both fill recs.types from column 0 and stop when the store's
// columns are used up, and an empty format changes nothing.
bool IsColumnLetter(char c) { return c && std::strchr("ACELMNceflmn", c) != nullptr; }
bool TakesNoColumn(char c) { return c == ' ' || c == 'D' || c == 'P' || c == 'i' || c == 't'; }
}  // namespace

int ParseOldFormat(RecordSet& recs) {
  DebugMsg("ParseOldFormat( %s )", recs.aformat.empty() ? "(null)" : recs.aformat.c_str());
  DebugMsg("por max_rec %d", static_cast<int>(recs.max_data));
  if (recs.aformat.empty()) return 0;
  const unsigned columns = recs.Columns();
  unsigned n = 0;
  bool long_marker = false;
  // The %s of time and date use no column, and l holds until the next % or blank: %s %s %ld %f
  // gives the types l and f.
  for (char c : recs.aformat) {
    if (n >= columns || c == 0) break;
    switch (c) {
      case ' ':
      case '%': long_marker = false; break;
      case 'l': long_marker = true; break;
      case 's': break;
      case 'd': recs.types[n++] = long_marker ? 'l' : 'n'; break;
      case 'x': recs.types[n++] = long_marker ? 'l' : 'N'; break;
      case 'f': recs.types[n++] = 'f'; break;
      default:
        ErrorMsg("Unrecognized format '%c' in vekInst::ParseOldFormat", c);
        recs.types[n++] = 'f';
        break;
    }
  }
  return 0;
}

int ParseBinFormat(RecordSet& recs) {
  if (recs.bformat.empty()) return 0;
  const unsigned columns = recs.Columns();
  const std::string& f = recs.bformat;
  size_t i = 0;
  unsigned n = 0;
  while (i < f.size() && f[i] && n < columns) {
    const char c = f[i++];
    if (TakesNoColumn(c)) continue;
    if (IsColumnLetter(c)) {
      recs.types[n] = c;
      if (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        // ParseBinRecResponse stores a scaled value as float bits, whatever its letter, so nN1
        // gives the types n and f.
        recs.types[n] = 'f';
        ++i;
      }
    } else {
      ErrorMsg("Unrecognized format '%c' in vekInst::ParseBinFormat", c);
      recs.types[n] = 'n';
    }
    ++n;
  }
  // Ignored bytes and blanks after the last column are part of the record, not left over.
  size_t rest = i;
  while (rest < f.size() && (f[rest] == ' ' || f[rest] == 'i')) ++rest;
  if (rest < f.size() && f[rest]) {
    WarningMsg("Not all of binary format was parsed (do ASCII and binary formats correspond?)");
    WarningMsg("Unparsed binary format: '%s'", f.c_str() + i);
  }
  return 0;
}
