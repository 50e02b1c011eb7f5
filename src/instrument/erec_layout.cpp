// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/erec_layout.h"

#include <algorithm>

#include "base/messages.h"
#include "instrument/rec_parse.h"
#include "instrument/screen_parse.h"

namespace {
constexpr size_t kFormatLineMax = 127;

int CountWords(std::string_view s) {
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Trailing blanks end the scan here and do not count as a word.
    if (i >= s.size()) break;
    ++n;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  }
  return n;
}

// The next line up to the separator (at most 127 characters kept); false when the text ended
// before a separator.
bool TakeLine(std::string_view& rest, char separator, std::string& line) {
  const size_t s = rest.find(separator);
  // Without a separator s is npos, so min picks 127 and substr clips to what is left. A longer
  // line loses its tail, but the next line still starts after the separator.
  line = std::string(rest.substr(0, std::min(s, kFormatLineMax)));
  if (s == std::string_view::npos) {
    rest = {};
    return false;
  }
  rest.remove_prefix(s + 1);
  return true;
}

// Clamping before the cast matters: an empty ASCII line gives 0 - 2 = -2, which must become 0
// columns and not a huge unsigned number.
unsigned Columns(int fields) { return static_cast<unsigned>(std::clamp<int>(fields, 0, kMaxDataColumns)); }
}  // namespace

int ParseERecLayoutResponse(RecordSet& erec, std::string_view text, char separator, ScreenItems& items) {
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::string_view rest = text;
  std::string ascii, binary;
  const bool more = TakeLine(rest, separator, ascii);
  DebugMsg("ParseERecLayoutResponse ASCII format: \"%s\"", ascii.c_str());
  // Two words of the format are not data columns, so 8 words give max_data 6.
  erec.max_data = Columns(CountWords(ascii) - 2);
  DebugMsg("erec.max_data: %d", static_cast<int>(erec.max_data));
  erec.aformat = ascii;
  ParseOldFormat(erec);
  // On this return max_data and aformat are already replaced, while bformat and the items keep
  // their earlier contents.
  if (!more) return ErrorMsg("Ran out off end of ERec Layout string!");

  const bool description = TakeLine(rest, separator, binary);
  erec.bformat = binary;
  const int w = CountWords(binary);
  // An empty binary line raises no complaint; the ASCII count then stands.
  if (!binary.empty() && w != static_cast<int>(erec.max_data) + 2) {
    ErrorMsg("Number of fields in ASCII (%d) and binary (%d) EREC formats do not agree.",
             static_cast<int>(erec.max_data) + 2, w);
    WarningMsg("Using maximum of ASCII and binary number of records");
    // The larger word count wins: 8 ASCII and 10 binary words give max(8, 10) - 2 = 8 columns.
    erec.max_data = Columns(std::max(static_cast<int>(erec.max_data) + 2, w) - 2);
  }
  ParseBinFormat(erec);
  DebugMsg("Binary erec format set to \"%s\"", erec.bformat.c_str());
  if (!description) return ErrorMsg("Ran out off end of ERec Layout string!");

  return ParseScreenDescription(rest, separator, erec.max_data, items);
}

