// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

// What the [Collect] section of tavox.ini asks for, checked, and the instruments it names.

struct CollectConfig {
  bool all_locations = false;
  std::vector<std::string> locations;  // dialing-directory locations, by name
  std::vector<std::string> tcpip;      // TCP/IP instruments, "host[:port]"
  struct Logger {
    std::string host;  // "host[:port]"
    std::vector<int> addresses;
  };
  std::vector<Logger> loggers;  // ESC 8832 loggers, one "logger=" line each
  bool long_recs = true, short_recs = false;
  unsigned interval_minutes = 15;
  unsigned retries = 2;
  unsigned first_records = 100;  // what a new instrument gives on its first round
  std::string mqtt_password_file;  // the MQTT login's password, in a file only its owner reads
};

// One instrument a round visits.
struct CollectTarget {
  enum class Kind { kSerial, kTcpip, kLogger };
  Kind kind = Kind::kTcpip;
  std::string name;  // for the log: "Quillon address 5", "192.0.2.10:9880"
  std::string base;  // file names start with it; safe as a file name
  std::string host;  // TCP/IP and logger: "host[:port]"
  int slot = -1;     // serial: the dialing-directory entry
  int address = 0;   // serial: 0 (none) or 1..127; logger: 1..127
};

// Reads the [Collect] section of `ini_text`. Every key is checked; "" when all is well, else
// one line naming the key, its value and what is wrong.
std::string ParseCollectSection(const std::string& ini_text, CollectConfig& config);

// Whether the ini text has a section of that (lower-case) name.
bool HasSection(const std::string& ini_text, const std::string& name);

// The instruments of the loaded dialing directory and the TCP/IP list, in order; a location the
// directory does not hold is an error as above.
std::string CollectTargets(const CollectConfig& config, std::vector<CollectTarget>& targets);

// A text made safe as part of a file name: letters, digits, '.', '-' and '_' stay, the rest '_'.
std::string FileNamePart(const std::string& text);
