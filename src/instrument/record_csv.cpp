// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/record_csv.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "base/user_file.h"
#include "instrument/data_file.h"
#include "instrument/inst.h"
#include "instrument/rec_format.h"
#include "settings/preferences.h"

namespace {
// Writes a record store as CSV text and saves it to a file. CsvHeaderRow and CsvRows both walk the
// columns from 0 up to the first one without a title and leave out those titled flags, since the
// flags have a fixed second field; the two loops must skip the same columns or values shift under
// the wrong titles. RecordsCsv joins both parts and WriteRecordsCsv replaces the file with the
// result.
std::string Quoted(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  // Quotes inside are doubled, so a"b becomes "a""b".
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Instrument titles are outside text: one that begins like a formula stays text.
std::string TitleField(const std::string& title) {
  std::string plain;
  for (char c : title) {
    static constexpr char kShown[] = {'2', '3', 'x', 't'};
    // Codes 2 to 5 are turned into printable characters first, so the test below looks at the
    // character that will be shown.
    plain += c >= 2 && c <= 5 ? kShown[c - 2] : c;
  }
  // The apostrophe goes in before quoting and so ends up inside the quotes: =A,1 becomes "'=A,1".
  if (!plain.empty() && strchr("=+-@\t\r", plain.front())) plain.insert(plain.begin(), '\'');
  return Quoted(plain);
}

bool IsFlags(const std::string& title) { return strcasecmp(title.c_str(), "flags") == 0; }

std::string Value(const RecordSet& recs, unsigned c, unsigned row) {
  char text[64];
  // The slot is 32 raw bits; the column's type letter alone says whether they are hex, unsigned,
  // float or signed. A letter not listed gives an empty field.
  switch (recs.types[c]) {
    case 'A': snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(recs.UintAt(c, row))); break;
    case 'C':
    case 'L':
    case 'M':
    case 'N': snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(recs.UintAt(c, row))); break;
    case 'E':
    case 'e':
    case 'f': return std::string(text, FloatG(text, recs.FloatAt(c, row)));
    case 'c':
    case 'l':
    case 'm':
    case 'n': snprintf(text, sizeof text, "%ld", static_cast<long>(recs.IntAt(c, row))); break;
    default: return "";
  }
  return text;
}
}  // namespace

std::string IsoDateTime(uint32_t minutes) {
  using namespace std::chrono;
  // This must be the moment MinuteCount counts from. 1500 minutes are one day and one hour later,
  // 1950-01-02T01:00.
  const sys_days epoch = sys_days(year(1950) / January / 1);
  const auto moment = epoch + std::chrono::minutes(minutes);
  const sys_days day = floor<days>(moment);
  const year_month_day ymd(day);
  const auto hm = duration_cast<std::chrono::minutes>(moment - day).count();
  char text[32];
  snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d", static_cast<int>(ymd.year()),
           static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hm / 60),
           static_cast<int>(hm % 60));
  return text;
}

std::string CsvFileName(const std::string& data_file_name) {
  const size_t slash = data_file_name.rfind('/');
  const size_t dot = data_file_name.rfind('.');
  // A dot before the last slash belongs to a directory: logs.d/run becomes logs.d/run.csv, while
  // logs.d/run.dat loses its extension first.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return data_file_name + ".csv";
  return data_file_name.substr(0, dot) + ".csv";
}

namespace {
// The flag column as the data file has it: column 0 for instruments that describe their
// layouts, else the column titled "flags".
int FlagColumn(const vekInst& inst, const RecordSet& recs) {
  if (inst.layout_capable) return 0;
  for (unsigned c = 0; c < recs.Columns() && recs.HasTitle(c); ++c)
    if (IsFlags(recs.titles[c])) return static_cast<int>(c);
  return -1;
}
}  // namespace

std::string CsvHeaderRow(const RecordSet& recs) {
  std::string out = "Date and time,Flags";
  for (unsigned c = 0; c < recs.Columns() && recs.HasTitle(c); ++c)
    if (!IsFlags(recs.titles[c])) out += "," + TitleField(recs.titles[c]);
  out += "\n";
  return out;
}

std::string CsvRows(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n) {
  const int flag_column = FlagColumn(inst, recs);
  std::string out;
  const unsigned rows = std::min<size_t>(recs.count, recs.minutes.size());
  // Comparing the difference avoids first + n, which could wrap for a large n.
  for (unsigned r = first; r < rows && r - first < n; ++r) {
    out += IsoDateTime(recs.minutes[r]);
    out += ",";
    // The comma is already out, so a store without a flag column keeps an empty field here.
    if (flag_column >= 0 && r < recs.data[flag_column].size()) {
      const uint32_t flags = recs.data[flag_column][r];
      char hex[16];
      snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(flags));
      out += prefs.rawflags ? std::string(hex) : FlagSymbols(flags);
    }
    for (unsigned c = 0; c < recs.Columns() && recs.HasTitle(c); ++c)
      if (!IsFlags(recs.titles[c])) out += "," + (r < recs.data[c].size() ? Value(recs, c, r) : std::string());
    out += "\n";
  }
  return out;
}

std::string RecordsCsv(const vekInst& inst, const RecordSet& recs) {
  return CsvHeaderRow(recs) + CsvRows(inst, recs, 0, recs.count);
}

int WriteRecordsCsv(const vekInst& inst, const RecordSet& recs, const std::string& name) {
  const std::string path = DataFilePath(name);
  std::string why;
  // The whole text is built in memory before the file is touched.
  if (!WriteUserFile(path, RecordsCsv(inst, recs), UserFile::Mode::kReplace, &why))
    return ErrorMsg("Unable to write the CSV copy of the records: %s.", why.c_str());
  InfoMsg("%u records saved as CSV in %s", recs.count, FullPath(path).c_str());
  return 0;
}
