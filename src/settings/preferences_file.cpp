// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "base/fixed_text.h"
#include "base/messages.h"
#include "base/report_switches.h"
#include "base/work_dir.h"
#include "settings/com_ports.h"
#include "settings/ini_file.h"
#include "settings/mqtt_settings.h"
#include "settings/preferences.h"

Preferences prefs;
ModemCommands modem_commands;

namespace {
// The messages, the console log and the links read the report switches from the preferences.
ReportSwitches SwitchesFromPreferences() {
  ReportSwitches s;
  s.inst_traffic = prefs.report_inst_traffic != 0;
  s.modem_traffic = prefs.report_modem_traffic != 0;
  s.force_window_output = prefs.force_window_output != 0;
  s.debug = prefs.debug_flag != 0;
  s.warning = prefs.warning_flag != 0;
  s.error = prefs.error_flag != 0;
  s.logfile_create = prefs.logfile_create != 0;
  return s;
}
[[maybe_unused]] const bool switches_given = (SetReportSwitchesSource(&SwitchesFromPreferences), true);

constexpr size_t kDevicePathCap = 256;
const char* const kSizeWords[] = {"small", "medium", "large", "full"};

ModemCommands& Modem() { return modem_commands; }

std::string SuffixText(uint32_t code) {
  uint8_t c = static_cast<uint8_t>(code);
  return c ? std::string(1, static_cast<char>(c)) : std::string();
}

unsigned SuffixCode(const ModemCommands& m) { return m.modem_suffix.empty() ? 0 : static_cast<uint8_t>(m.modem_suffix[0]); }

// What a value in the file could not give: why, and the value the setting has instead.
struct Problem {
  std::string why;
  std::string used;
};

// One key of the settings file: the section the writer puts it in, how a line's value is read
// and how the value is written. Reader and writer walk this one table, so no key can be read
// without being written back.
struct Key {
  const char* section;
  const char* name;
  // Takes the value text of a line; a value it cannot use leaves a problem to report.
  std::function<void(const char* value, Problem& problem)> read;
  std::function<std::string()> write;
};

std::string RangeText(int64_t low, int64_t high, bool zero_too) {
  std::string range = std::to_string(low) + "-" + std::to_string(high);
  return zero_too ? "0 or " + range : range;
}

Key Flag(const char* section, const char* name, uint8_t& field) {
  return {section, name,
          [&field](const char* v, Problem& p) {
            int64_t n;
            if (!ScanWide(v, n)) {
              p = {"is not a number", std::to_string(field)};
              return;
            }
            field = n != 0;
          },
          [&field] { return std::to_string(field ? 1 : 0); }};
}

// A number the Preferences dialog would accept: low-high, or 0 as well when zero_too is set. A
// value outside leaves the setting as it was, so a file can never hold what the dialog refuses.
template <typename T>
Key Number(const char* section, const char* name, T& field, int64_t low, int64_t high, bool zero_too = false,
           const char* note = "") {
  return {section, name,
          [&field, low, high, zero_too, note](const char* v, Problem& p) {
            int64_t n;
            if (!ScanWide(v, n)) {
              p = {"is not a number", std::to_string(field)};
            } else if ((n < low || n > high) && !(zero_too && n == 0)) {
              p = {"is outside " + RangeText(low, high, zero_too) + note, std::to_string(field)};
            } else {
              field = static_cast<T>(n);
            }
          },
          [&field] { return std::to_string(field); }};
}

Key Text(const char* section, const char* name, std::string& field, size_t capacity) {
  return {section, name,
          [&field, capacity](const char* v, Problem& p) {
            field = CutText(v, capacity);
            if (strlen(v) > capacity - 1)
              p = {"is longer than " + std::to_string(capacity - 1) + " characters", "\"" + field + "\""};
          },
          [&field] { return field; }};
}

std::vector<Key> Keys() {
  ModemCommands& m = Modem();
  Preferences& p = prefs;
  std::vector<Key> keys = {
      Flag("General", "autoinit_port", p.autoinit_port),
      Flag("General", "autohangup_modem", p.autohangup_modem),
      Flag("General", "logfile_enable", p.logfile_enable),
      Flag("General", "logfile_create", p.logfile_create),
      Flag("General", "debug_flag", p.debug_flag),
      Flag("General", "warning_flag", p.warning_flag),
      Flag("General", "error_flag", p.error_flag),
      Flag("General", "force_window_output", p.force_window_output),
      Flag("General", "report_modem_traffic", p.report_modem_traffic),
      Flag("General", "report_inst_traffic", p.report_inst_traffic),
      Text("General", "directory_entry", p.directory_entry, kDirectoryEntryCap),
      Text("Modem", "modem_prefix", m.modem_prefix, kModemPrefixCap),
      {"Modem", "modem_suffix",
       [&m](const char* v, Problem& problem) {
         int64_t n;
         if (!ScanWide(v, n))
           problem = {"is not a number", std::to_string(SuffixCode(m))};
         else if (n < 0 || n > 255)
           problem = {"is outside 0-255", std::to_string(SuffixCode(m))};
         else
           m.modem_suffix = SuffixText(static_cast<uint32_t>(n));
       },
       [&m] { return std::to_string(SuffixCode(m)); }},
      Text("Modem", "modem_reset", m.modem_reset, kModemCommandCap),
      Text("Modem", "modem_init", m.modem_init, kModemInitCap),
      Text("Modem", "modem_dial", m.modem_dial, kModemCommandCap),
      Text("Modem", "modem_hangup", m.modem_hangup, kModemCommandCap),
      Number("Modem", "modem_dial_timeout", p.modem_dial_timeout, 0, 999),
      {"Instrument", "inst_dialog_size",
       [&p](const char* v, Problem& problem) {
         char word[128];
         if (sscanf(v, "%127s", word) != 1) {
           problem = {"names no size", kSizeWords[p.inst_dialog_size >= 0 && p.inst_dialog_size <= 3 ? p.inst_dialog_size : medium]};
           return;
         }
         for (int i = 0; i < 4; ++i)
           if (strcmp(word, kSizeWords[i]) == 0) {
             p.inst_dialog_size = i;
             return;
           }
         p.inst_dialog_size = medium;
         problem = {"is not small, medium, large or full", "medium"};
       },
       [&p] { return std::string(kSizeWords[p.inst_dialog_size >= 0 && p.inst_dialog_size <= 3 ? p.inst_dialog_size : medium]); }},
      Number("Instrument", "inst_refresh_interval", p.inst_refresh_interval, 5, 60000, true),
      Flag("Instrument", "screen_enable", p.screen_enable),
      Flag("Instrument", "rawflags", p.rawflags),
      Number("Instrument", "inst_separator", p.inst_separator, 0, 255),
      // Replies end at this character; 0 would end none of them.
      Number("Instrument", "inst_terminator", p.inst_terminator, 1, 255, false, " (0 would end no reply)"),
      Number("Instrument", "inst_timeout", p.inst_timeout, 0, 60000),
      Flag("Instrument", "inst_logfile_enable", p.inst_logfile_enable),
      Flag("Instrument", "inst_logfile_create", p.inst_logfile_create),
      Flag("Instrument", "inst_datafile_enable", p.inst_datafile_enable),
      Flag("Instrument", "inst_datafile_create", p.inst_datafile_create),
      Flag("Instrument", "esc8832_enable", p.esc8832_enable),
      Text("Instrument", "esc8832_ip_addr", p.esc8832_ip_addr, kEsc8832AddrCap),
      Flag("Instrument", "tcpip_enable", p.tcpip_enable),
      Text("Instrument", "tcpip_addr", p.tcpip_addr, kTcpipAddrCap),
  };
  // [MQTT]: the bridge to a broker; its password is kept in the desktop's secret store.
  MqttSettings& q = mqtt_settings;
  for (Key key : {Flag("MQTT", "enable", q.enable), Text("MQTT", "host", q.host, kMqttHostCap),
                  Number("MQTT", "port", q.port, 1, 65535), Text("MQTT", "client_id", q.client_id, kMqttClientIdCap),
                  Text("MQTT", "topic_prefix", q.topic_prefix, kMqttPrefixCap), Flag("MQTT", "tls", q.tls),
                  Text("MQTT", "ca_file", q.ca_file, kMqttCaFileCap), Text("MQTT", "user", q.user, kMqttUserCap)})
    keys.push_back(std::move(key));
  // [Window]: the main window's place.
  for (Key key : {Flag("Window", "main_maximized", p.main_maximized), Number("Window", "main_x", p.main_x, -100000, 100000),
                  Number("Window", "main_y", p.main_y, -100000, 100000),
                  Number("Window", "main_width", p.main_width, 0, 100000),
                  Number("Window", "main_height", p.main_height, 0, 100000),
                  Text("Window", "main_screen", p.main_screen, kScreenNameCap)})
    keys.push_back(std::move(key));
  // [Ports]: the device of each COM number.
  static const char* const kComKeys[kComPorts] = {"com1", "com2", "com3", "com4", "com5", "com6", "com7", "com8"};
  for (int i = 0; i < kComPorts; ++i) keys.push_back(Text("Ports", kComKeys[i], com_device_path[i], kDevicePathCap));
  return keys;
}

bool KnownSection(const std::vector<Key>& keys, const std::string& lower_name) {
  for (const Key& key : keys) {
    std::string section = key.section;
    LowerCase(section);
    if (section == lower_name) return true;
  }
  return false;
}

void WriteSections(FILE* f, const std::vector<Key>& keys) {
  const char* section = "";
  for (const Key& key : keys) {
    if (strcmp(section, key.section) != 0) {
      section = key.section;
      fprintf(f, "\n[%s]\n", section);
    }
    fprintf(f, "%s=%s\n", key.name, key.write().c_str());
  }
}

// The sections of the old file above [Directory] that the program does not know (a user's own,
// or those of a newer version): each as it stands, without the blank lines that end it.
std::vector<std::string> ForeignSections(FILE* old_file, const std::vector<Key>& keys) {
  std::vector<std::string> sections;
  bool copying = false;
  std::string line;
  while (ReadIniLine(old_file, line)) {
    std::string lower = line;
    LowerCase(lower);
    if (lower.find("[directory]") != std::string::npos) break;
    if (line.starts_with('[')) {
      copying = !KnownSection(keys, SectionName(line));
      if (copying) sections.emplace_back();
    }
    if (copying) sections.back() += line;
  }
  for (std::string& s : sections) {
    if (!s.ends_with('\n')) s += '\n';
    // Blank lines at the end only separated it from the next section; the writer puts its own.
    for (;;) {
      size_t last = s.find_last_of('\n', s.size() - 2);
      if (last == std::string::npos) break;
      std::string tail = s.substr(last + 1);
      if (tail.find_first_not_of(" \t\r\n") != std::string::npos) break;
      s.resize(last + 1);
    }
  }
  return sections;
}

// A value as the report shows it: long texts are cut.
std::string Shown(const char* value) {
  std::string v = value;
  return v.size() > 60 ? v.substr(0, 57) + "..." : v;
}
}  // namespace

int LoadPreferences(const std::string& file_name, bool announce) {
  const std::string path = WorkPath(file_name);
  FILE* f = fopen(path.c_str(), "r");
  // No file yet is a first start, not an error: the caller makes one.
  if (!f && errno == ENOENT) return -1;
  if (!f) return ErrorMsg("Can't open preferences file \"%s\" for reading.", path.c_str());
  DebugMsg("Preferences file %s opened", path.c_str());

  const std::vector<Key> keys = Keys();
  struct Report {
    std::string key, value;
    Problem problem;
  };
  std::vector<Report> reports;
  // Keys count in the program's own sections and above the first header; a section the program
  // does not know is someone else's, and its keys are not settings of this program.
  bool foreign = false;
  std::string line;
  while (ReadIniLine(f, line)) {
    if (line.starts_with('[')) LowerCase(line);
    if (line.find("[directory]") != std::string::npos) break;
    StripLineEnd(line);
    if (line.starts_with('[')) {
      foreign = !KnownSection(keys, SectionName(line));
      continue;
    }
    if (foreign || line.starts_with("//") || line.starts_with(';')) continue;
    for (const Key& key : keys) {
      size_t n = strlen(key.name);
      if (line.compare(0, n, key.name) == 0 && line.size() > n && line[n] == '=') {
        Problem problem;
        key.read(line.c_str() + n + 1, problem);
        if (!problem.why.empty()) reports.push_back({key.name, Shown(line.c_str() + n + 1), problem});
        break;
      }
    }
  }
  fclose(f);
  // Said after the whole file is read, so the message gates it sets apply.
  for (const Report& r : reports)
    WarningMsg("%s: %s=%s %s; %s is used instead.", path.c_str(), r.key.c_str(), r.value.c_str(),
               r.problem.why.c_str(), r.problem.used.c_str());
  if (announce) InfoMsg("Preferences loaded from %s", file_name.c_str());
  return 0;
}

int SavePreferences(const std::string& file_name) {
  IniRewrite file;
  if (BeginIniRewrite(file_name, file) != 0) return -1;
  const std::vector<Key> keys = Keys();
  WriteSections(file.new_file, keys);
  if (file.old_file)
    for (const std::string& section : ForeignSections(file.old_file, keys)) fprintf(file.new_file, "\n%s", section.c_str());
  fprintf(file.new_file, "\n[Directory]\n");
  if (file.old_file) {
    CopyRest(file.old_file, file.new_file);
    fclose(file.old_file);
  }

  const std::string backup_path = WorkPath(kIniBackup);
  IniReplace r = ReplaceIniFile(file.new_file, file.new_path, file.old_path, backup_path, file.old_file != nullptr);
  switch (r.failed) {
    case IniReplace::kDone: break;
    case IniReplace::kWrite:
      return ErrorMsg("Trouble writing \"%s\": %s", file.new_path.c_str(), strerror(r.error));
    case IniReplace::kBackupRemove:
    case IniReplace::kBackup:
      return ErrorMsg("Trouble renaming \"%s\" to \"%s\"", file.old_path.c_str(), backup_path.c_str());
    case IniReplace::kRename:
      return ErrorMsg("Trouble renaming \"%s\" to \"%s\"", file.new_path.c_str(), file.old_path.c_str());
  }
  InfoMsg("Preferences saved in %s", file.old_path.c_str());
  return 0;
}
