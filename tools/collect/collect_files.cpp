// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_files.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/user_file.h"
#include "instrument/rec_parse.h"

namespace {
// Whole lines from the last back; a torn tail without its line feed is not one.
std::vector<std::string> WholeLinesBackwards(const std::string& text) {
  std::vector<std::string> lines;
  // Starting at the last line feed leaves out a torn tail. With "a\nb\nc" the loop yields "b",
  // then "a", and "c" is dropped.
  size_t end = text.rfind('\n');
  // At end 0 the text begins with a line feed; end - 1 would wrap round to npos and search the
  // whole text again, so the loop stops there.
  while (end != std::string::npos && end > 0) {
    const size_t start = text.rfind('\n', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    lines.push_back(text.substr(from, end - from));
    if (start == std::string::npos) break;
    end = start;
  }
  return lines;
}

bool Digits(const std::string& s, size_t at, size_t n) {
  // The length is checked first, so a caller may pass an offset beyond the end and simply gets
  // false.
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}
}  // namespace

std::optional<HeldLine> NewestDataLine(const std::string& text) {
  for (const std::string& line : WholeLinesBackwards(text)) {
    // "hh:mm  mm-dd-yy": the time, a separator, a blank, the date.
    if (!Digits(line, 0, 2) || line.size() < 15 || line[2] != ':' || !Digits(line, 3, 2)) continue;
    // Skips however many blanks follow the time. In "14:05  07-03-26" the date is found at 7, its
    // digits at 7, 10 and 13 and its dashes at 9 and 12.
    const size_t date = line.find_first_not_of(' ', 5);
    // The digit tests come before the dashes are looked at: two digits at date + 6 prove that date
    // + 2 and date + 5 lie inside the line.
    if (date == std::string::npos || !Digits(line, date, 2) || !Digits(line, date + 3, 2) || !Digits(line, date + 6, 2) ||
        line[date + 2] != '-' || line[date + 5] != '-')
      continue;
    return HeldLine{set_timestamp(line.substr(0, 5).c_str(), line.substr(date, 8).c_str()), LineText(line)};
  }
  return std::nullopt;
}

std::optional<HeldLine> NewestCsvLine(const std::string& text) {
  for (const std::string& line : WholeLinesBackwards(text)) {
    // The time must stand in fixed columns, so a heading line is passed over. What follows column
    // 16, a comma or seconds, is not looked at.
    if (line.size() < 16 || !Digits(line, 0, 4) || line[4] != '-' || !Digits(line, 5, 2) || line[7] != '-' ||
        !Digits(line, 8, 2) || line[10] != 'T' || !Digits(line, 11, 2) || line[13] != ':' || !Digits(line, 14, 2))
      continue;
    // Each piece is two or four digits by now, so stoi can neither throw nor overflow.
    return HeldLine{MinuteCount(std::stoi(line.substr(0, 4)), std::stoi(line.substr(5, 2)), std::stoi(line.substr(8, 2)),
                                std::stoi(line.substr(11, 2)), std::stoi(line.substr(14, 2))),
                    LineText(line)};
  }
  return std::nullopt;
}

std::string LineText(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string FileTail(const std::string& path, size_t bytes, bool* exists) {
  FILE* f = fopen(path.c_str(), "rb");
  if (exists) *exists = f != nullptr;
  if (!f) return "";
  std::string out;
  if (fseek(f, 0, SEEK_END) == 0) {
    const long size = ftell(f);
    // Of 10000 bytes with a limit of 4096, reading starts at 5904, so the text may begin in the
    // middle of a line.
    const long from = size > static_cast<long>(bytes) ? size - static_cast<long>(bytes) : 0;
    if (size > 0 && fseek(f, from, SEEK_SET) == 0) {
      out.resize(static_cast<size_t>(size - from));
      // Cut to what was really read, in case the file became shorter after its size was taken.
      out.resize(fread(out.data(), 1, out.size(), f));
    }
  }
  fclose(f);
  return out;
}

std::string MinuteText(uint32_t minutes) {
  using namespace std::chrono;
  const sys_days epoch = sys_days(year(kFirstYear) / January / 1);
  // The parameter hides the chrono type of the same name, hence the full qualification.
  const auto moment = epoch + std::chrono::minutes(minutes);
  // Rounding down to the day splits date from time: 1565 minutes are one day and 125 minutes,
  // which gives "02:05 01-02" and the year.
  const sys_days day = floor<days>(moment);
  const year_month_day ymd(day);
  const auto hm = duration_cast<std::chrono::minutes>(moment - day).count();
  char text[32];
  snprintf(text, sizeof text, "%02d:%02d %02u-%02u-%02d", static_cast<int>(hm / 60), static_cast<int>(hm % 60),
           static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()) % 100);
  return text;
}

bool WriteCollectState(const std::string& path, const CollectState& state, std::string* why) {
  // The file holds one key a line. A line break inside an error text would start a new line, which
  // ReadCollectState could take for another key.
  auto one_line = [](std::string s) {
    for (char& c : s)
      if (c == '\n' || c == '\r') c = ' ';
    return s;
  };
  const std::string text = "last_record=" + one_line(state.last_record) + "\nlast_error=" + one_line(state.last_error) +
                           "\nlast_round=" + one_line(state.last_round) + "\n" +
                           (state.mqtt_topic.empty() ? "" : "mqtt_topic=" + one_line(state.mqtt_topic) + "\n");
  return WriteUserFile(path, text, UserFile::Mode::kReplace, why);
}

CollectState ReadCollectState(const std::string& path) {
  CollectState state;
  std::ifstream in(path);
  std::string line;
  // A file that cannot be opened ends the loop at once, and the state comes back empty.
  while (std::getline(in, line)) {
    // Only the first '=' divides key and value, so an error text may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "last_record") state.last_record = value;
    else if (key == "last_error") state.last_error = value;
    else if (key == "last_round") state.last_round = value;
    else if (key == "mqtt_topic") state.mqtt_topic = value;
  }
  return state;
}
