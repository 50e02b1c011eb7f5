// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_config.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "settings/directory.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"

namespace {
// Turns the [Collect] section into a CollectConfig, and that into the list of instruments to
// visit. ParseCollectSection works line by line, with small helpers that split lists and check
// numbers and hosts; the first bad line ends it, and settings from earlier lines stay in the
// config. CollectTargets then resolves location names against the global dialing directory, which
// must be loaded by then. Both report through the returned string, where empty means success.
std::string Trim(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// Drops empty parts, so "a, ,b" split at "," gives "a" and "b", and a run of blanks counts as one
// separator.
std::vector<std::string> Split(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  std::string part;
  // The separator added at the end makes the loop store the last part too, with no extra step
  // after it.
  for (char c : text + separators[0]) {
    if (strchr(separators, c)) {
      part = Trim(part);
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

std::string Problem(const std::string& key, const std::string& value, const std::string& why) {
  return "tavox.ini [Collect] " + key + "=" + value + ": " + why;
}

// Accepts digits alone, so signs and inner blanks fail. `out` is written only on success, which
// lets callers pass a config field directly and keep its old value on bad input.
bool Number(const std::string& text, unsigned low, unsigned high, unsigned& out) {
  // Nine digits at most keep std::stoul from throwing on overflow and let the value fit a 32-bit
  // unsigned.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  const unsigned long v = std::stoul(text);
  if (v < low || v > high) return false;
  out = static_cast<unsigned>(v);
  return true;
}

// Without a colon, any text that is not empty passes. With one, the part after the last colon must
// be a port and something must stand before it: "host:9880" passes, "host:" and ":9880" fail. The
// port is only checked here, not kept.
bool HostPortOk(const std::string& address) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos) return !address.empty();
  unsigned port;
  return colon > 0 && Number(address.substr(colon + 1), 1, 65535, port);
}
}  // namespace

std::string ParseCollectSection(const std::string& ini_text, CollectConfig& config) {
  std::istringstream in(ini_text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text = Trim(line);
    if (!text.empty() && text[0] == '[') {
      // Each header switches this anew, so lines of other sections are skipped unchecked and a
      // second [Collect] section adds to the first.
      inside = SectionName(text) == "collect";
      continue;
    }
    // Comments are recognised only at the start of a line; a ';' after a value belongs to the
    // value.
    if (!inside || text.empty() || text[0] == ';' || text[0] == '#') continue;
    // Splits at the first '=', so a value may itself contain '='.
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return Problem(text, "", "not a key=value line");
    std::string key = Trim(text.substr(0, eq));
    LowerCase(key);
    const std::string value = Trim(text.substr(eq + 1));
    if (key == "locations") {
      // A later locations line replaces an earlier one, whereas logger lines add up.
      config.locations.clear();
      // Only the single word "all" selects everything; in "all,North" it is an ordinary location
      // name.
      config.all_locations = strcasecmp(value.c_str(), "all") == 0;
      if (!config.all_locations) config.locations = Split(value, ",");
    } else if (key == "tcpip") {
      // The word "preferences" takes the list from prefs, which must be loaded before this runs;
      // those addresses go through the same check as typed ones.
      config.tcpip = Split(strcasecmp(value.c_str(), "preferences") == 0 ? prefs.tcpip_addr : value, " \t");
      for (const std::string& address : config.tcpip)
        if (!HostPortOk(address)) return Problem(key, value, "\"" + address + "\" is not host or host:port (port 1..65535)");
    } else if (key == "stores") {
      // Lower-cased in a copy, so that the error message still shows the value as it was typed.
      std::string v = value;
      LowerCase(v);
      if (v == "long") config.long_recs = true, config.short_recs = false;
      else if (v == "short") config.long_recs = false, config.short_recs = true;
      else if (v == "both") config.long_recs = config.short_recs = true;
      else return Problem(key, value, "must be long, short or both");
    } else if (key == "interval") {
      if (!Number(value, 1, 1440, config.interval_minutes))
        return Problem(key, value, "must be a whole number of minutes, 1..1440");
    } else if (key == "retries") {
      if (!Number(value, 0, 10, config.retries)) return Problem(key, value, "must be a whole number, 0..10");
    } else if (key == "first_records") {
      if (!Number(value, 1, 100000, config.first_records))
        return Problem(key, value, "must be a whole number of records, 1..100000");
    } else if (key == "logger") {
      // The first word is the host and the rest are addresses: "gate:9880 1 2" gives one logger
      // with addresses 1 and 2.
      std::vector<std::string> words = Split(value, " \t");
      if (words.size() < 2) return Problem(key, value, "must be the logger's host[:port] and its addresses");
      if (!HostPortOk(words[0])) return Problem(key, value, "\"" + words[0] + "\" is not host or host:port (port 1..65535)");
      // Built apart and added only after every address has passed, so a bad line leaves no
      // half-filled logger in the config.
      CollectConfig::Logger logger{words[0], {}};
      for (size_t i = 1; i < words.size(); ++i) {
        unsigned address;
        if (!Number(words[i], 1, 127, address)) return Problem(key, value, "\"" + words[i] + "\" is not an address 1..127");
        logger.addresses.push_back(static_cast<int>(address));
      }
      config.loggers.push_back(logger);
    } else if (key == "mqtt_password_file") {
      if (value.empty()) return Problem(key, value, "names no file");
      config.mqtt_password_file = value;
    } else {
      // An unknown key is an error, so that a misspelt "intervall=5" is reported instead of
      // leaving the default of 15 in force unnoticed.
      return Problem(key, value,
                     "unknown key (known: locations, tcpip, logger, stores, interval, retries, first_records, "
                     "mqtt_password_file)");
    }
  }
  return "";
}

bool HasSection(const std::string& ini_text, const std::string& name) {
  std::istringstream in(ini_text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = Trim(line);
    if (!text.empty() && text[0] == '[' && SectionName(text) == name) return true;
  }
  return false;
}

// Works byte by byte: "host:9880" becomes "host_9880", and an empty text becomes "_", so the
// result is never empty.
std::string FileNamePart(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += isalnum(c) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  // A name of dots alone would mean a folder.
  if (out.find_first_not_of('.') == std::string::npos) out.insert(out.begin(), '_');
  return out;
}

std::string CollectTargets(const CollectConfig& config, std::vector<CollectTarget>& targets) {
  targets.clear();
  // All names are resolved to slots before the first target is made, so an unknown location
  // returns with `targets` empty.
  std::vector<int> slots;
  if (config.all_locations) {
    for (int i = 0; i < DirectoryCount(); ++i) slots.push_back(i);
  } else {
    for (const std::string& name : config.locations) {
      int found = -1;
      // The match is exact, including case, and the first entry with the name wins.
      for (int i = 0; i < DirectoryCount() && found < 0; ++i)
        if (dialing_directory[i]->location == name) found = i;
      if (found < 0) return Problem("locations", name, "no location of that name in the dialing directory");
      slots.push_back(found);
    }
  }
  for (int slot : slots) {
    const DirectoryEntry& entry = *dialing_directory[slot];
    std::vector<int> addresses;
    for (int32_t a : entry.polling_configuration) {
      // A negative entry ends the list: 5, 7, -1, 9 gives addresses 5 and 7.
      if (a < 0) break;
      addresses.push_back(a);
    }
    // An entry without addresses still gets one target, with address 0 standing for none.
    if (addresses.empty()) addresses.push_back(0);
    for (int a : addresses) {
      CollectTarget t;
      t.kind = CollectTarget::Kind::kSerial;
      t.slot = slot;
      t.address = a;
      t.name = entry.location + " address " + std::to_string(a);
      t.base = FileNamePart(entry.location) + "-" + std::to_string(a);
      targets.push_back(t);
    }
  }
  for (const CollectConfig::Logger& logger : config.loggers)
    for (int a : logger.addresses) {
      CollectTarget t;
      t.kind = CollectTarget::Kind::kLogger;
      t.host = logger.host;
      t.address = a;
      t.name = logger.host + " address " + std::to_string(a);
      t.base = FileNamePart(logger.host) + "-" + std::to_string(a);
      targets.push_back(t);
    }
  for (const std::string& host : config.tcpip) {
    // Kind, slot and address keep their defaults, which already describe a TCP/IP instrument.
    CollectTarget t;
    t.host = host;
    t.name = host;
    t.base = FileNamePart(host);
    targets.push_back(t);
  }
  return "";
}
