// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What an instrument's files already hold, read back so a round fetches only what is newer.

// The newest record line of a file: its minute count and its text without the line end.
struct HeldLine {
  uint32_t minutes = 0;
  std::string text;
};
// The newest record line of a data file's text ("hh:mm  mm-dd-yy ..."), of whole lines only;
// none when it holds no record line.
std::optional<HeldLine> NewestDataLine(const std::string& text);
// The same for a CSV copy ("2026-07-03T14:05,...").
std::optional<HeldLine> NewestCsvLine(const std::string& text);
// A line as the files hold it: without its line end.
std::string LineText(std::string line);

// The end of a file (at most `bytes`), or "" when it cannot be read; *exists tells whether it is
// there at all.
std::string FileTail(const std::string& path, size_t bytes, bool* exists);

// A minute count as a load by time names it: "hh:mm mm-dd-yy".
std::string MinuteText(uint32_t minutes);

// The state file beside an instrument's data file: the newest record fetched and the last
// round's error, for --status.
struct CollectState {
  std::string last_record;  // ISO date-time, or empty
  std::string last_error;   // empty when the last round went well
  std::string last_round;   // when it ended, local time
  std::string mqtt_topic;   // the instrument's topic level, kept so that it keeps it
};
bool WriteCollectState(const std::string& path, const CollectState& state, std::string* why);
CollectState ReadCollectState(const std::string& path);
