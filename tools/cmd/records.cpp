// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/messages.h"
#include "instrument/rec_layout.h"

namespace {
// Loads an instrument's records by number into a RecordSet and turns a set into terminal text. A
// download goes through the layout exchange, one request per chunk parsed into the same set, and a
// closing sort. Each reply is parsed before the next command goes out. Printing works on whatever
// rows the set holds.
constexpr unsigned kChunk = 10;

int ReadLayout(vekInst& inst, RecordSet& recs) {
  const std::string command = recs.name + " Layout";
  if (inst.SendCommandAndRead(command.c_str(), true, false, true, true) != 0)
    return ErrorMsg("No answer to \"%s\": records can be read only from instruments that report their layouts.",
                    command.c_str());
  // An instrument that describes its records answers the layout commands.
  inst.layout_capable = true;
  std::vector<std::string> sources;
  const char* value = inst.ResponseValue(true);
  // The address decides, not the name: a copy of inst.lrec would go to the SRec parser.
  if (&recs == &inst.lrec) return ParseLRecLayoutResponse(recs, value, inst.separator, inst.inst_name, sources);
  return ParseSRecLayoutResponse(recs, value, inst.separator, inst.inst_name, sources);
}
}  // namespace

int LoadRecordsByNumber(vekInst& inst, RecordSet& recs, int start_rec, unsigned length) {
  if (start_rec < 0) return ErrorMsg("The first record number must be 0 or more, not %d.", start_rec);
  if (ReadLayout(inst, recs) != 0) return -1;

  DebugMsg("Loading records by record number");
  // Numbers run down to 0, so start_rec 4 with length 20 leaves 5 records to ask for.
  length = std::min<unsigned>(length, static_cast<unsigned>(start_rec) + 1);
  // Raises a length of 0 to 1 here; with any other start, length 0 sends no request and returns 0.
  if (start_rec == 0) length = 1;
  recs.count = 0;
  const char letter = recs.name.empty() ? 'L' : recs.name[0];
  int result = 0;
  // Each request starts at the last record of the one before: nothing is missed between them.
  for (unsigned i = 0; i < length; i += kChunk - 1) {
    // With start_rec 24 and length 25 the requests are 24 (10 records), 15 (10) and 6 (7).
    const unsigned n = std::min(kChunk, length - i);
    char command[64];
    snprintf(command, sizeof command, "%cR12 %d %u", letter, start_rec - static_cast<int>(i), n);
    DebugMsg("rec command is '%s', i=%u", command, i);
    if (inst.SendCommandAndRead(command, true, true, true, true) != 0) {
      WarningMsg("Aborting S/LREC transactions due to error in communications.");
      result = -1;
      break;
    }
    if (inst.ParseRecResponse(recs, inst.ResponseValue(true), n, true) < 0) {
      result = -1;
      break;
    }
    const int duplicates = RemoveDuplicateRecs(recs);
    if (duplicates > 0) DebugMsg("Dup records %d", duplicates);
  }
  // Also reached after a break, so a partial download is sorted too while result stays -1.
  SortRecs(recs);
  RemoveDuplicateRecs(recs);
  return result;
}

std::string TerminalText(std::string_view text) {
  static constexpr char kShown[] = {'2', '3', 'x', 't'};
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up pass unchanged instead of comparing as negative and being
  // escaped.
  for (unsigned char c : text) {
    if (c >= 2 && c <= 5) {
      out += kShown[c - 2];
    } else if ((c < 0x20 && c != '\n') || c == 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void PrintRecords(const vekInst& inst, const RecordSet& recs, FILE* out) {
  fputs(TerminalText(inst.FormatRec(recs, 0, 0, true, " ", "\n")).c_str(), out);
  if (recs.count > 0) fputs(TerminalText(inst.FormatRec(recs, 0, recs.count, false, " ", "\n")).c_str(), out);
  fflush(out);
}
