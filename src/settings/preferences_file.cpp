#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "base/messages.h"
#include "base/work_dir.h"
#include "base/fixed_text.h"
#include "settings/com_ports.h"
#include "links/modem.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"

Preferences prefs;

namespace {
constexpr size_t kDevicePathCap = 256;
const char* const kSizeWords[] = {"small", "medium", "large", "full"};

vekModem& Modem() {
  static vekModem fallback;  // tools without a modem object still read the file
  return the_modem ? *the_modem : fallback;
}

std::string SuffixText(uint32_t code) {
  uint8_t c = static_cast<uint8_t>(code);
  return c ? std::string(1, static_cast<char>(c)) : std::string();
}

// One key of [General], [Modem] or [Instrument]: how a line's value is read.
struct Key {
  const char* name;
  std::function<bool(const char* value)> read;
};

std::function<bool(const char*)> Flag(uint8_t& field) {
  return [&field](const char* v) {
    int32_t n;
    if (!ScanSigned(v, n)) return false;
    field = n != 0;
    return true;
  };
}

std::function<bool(const char*)> Code(uint8_t& field) {
  return [&field](const char* v) {
    int32_t n;
    if (!ScanSigned(v, n)) return false;
    field = static_cast<uint8_t>(n);
    return true;
  };
}

std::function<bool(const char*)> Unsigned(uint32_t& field) {
  return [&field](const char* v) { return ScanUnsigned(v, field); };
}

std::function<bool(const char*)> Text(std::string& field, size_t capacity) {
  return [&field, capacity](const char* v) {
    field = CutText(v, capacity);
    return true;
  };
}

std::vector<Key> Keys() {
  vekModem& m = Modem();
  Preferences& p = prefs;
  return {
      {"autoinit_port", Flag(p.autoinit_port)},
      {"autohangup_modem", Flag(p.autohangup_modem)},
      {"logfile_enable", Flag(p.logfile_enable)},
      {"logfile_create", Flag(p.logfile_create)},
      {"debug_flag", Flag(p.debug_flag)},
      {"warning_flag", Flag(p.warning_flag)},
      {"error_flag", Flag(p.error_flag)},
      {"force_window_output", Flag(p.force_window_output)},
      {"report_modem_traffic", Flag(p.report_modem_traffic)},
      {"report_inst_traffic", Flag(p.report_inst_traffic)},
      {"directory_entry", Text(p.directory_entry, kDirectoryEntryCap)},
      {"modem_prefix", Text(m.modem_prefix, kModemPrefixCap)},
      {"modem_suffix",
       [&m](const char* v) {
         uint32_t n;
         if (!ScanUnsigned(v, n)) return false;
         m.modem_suffix = SuffixText(n);
         return true;
       }},
      {"modem_reset", Text(m.modem_reset, kModemCommandCap)},
      {"modem_init", Text(m.modem_init, kModemInitCap)},
      {"modem_dial", Text(m.modem_dial, kModemCommandCap)},
      {"modem_hangup", Text(m.modem_hangup, kModemCommandCap)},
      {"modem_dial_timeout", Unsigned(p.modem_dial_timeout)},
      {"inst_dialog_size",
       [&p](const char* v) {
         char word[128];
         if (sscanf(v, "%127s", word) != 1) return false;
         p.inst_dialog_size = medium;
         for (int i = 0; i < 4; ++i)
           if (strcmp(word, kSizeWords[i]) == 0) p.inst_dialog_size = i;
         return true;
       }},
      {"inst_refresh_interval", Unsigned(p.inst_refresh_interval)},
      {"screen_enable", Flag(p.screen_enable)},
      {"rawflags", Flag(p.rawflags)},
      {"inst_separator", Code(p.inst_separator)},
      {"inst_terminator", Code(p.inst_terminator)},
      {"inst_timeout", Unsigned(p.inst_timeout)},
      {"inst_logfile_enable", Flag(p.inst_logfile_enable)},
      {"inst_logfile_create", Flag(p.inst_logfile_create)},
      {"inst_datafile_enable", Flag(p.inst_datafile_enable)},
      {"inst_datafile_create", Flag(p.inst_datafile_create)},
      {"esc8832_enable", Flag(p.esc8832_enable)},
      {"esc8832_ip_addr", Text(p.esc8832_ip_addr, kEsc8832AddrCap)},
      {"tcpip_enable", Flag(p.tcpip_enable)},
      {"tcpip_addr", Text(p.tcpip_addr, kTcpipAddrCap)},
      // [Ports]: the device of each COM number.
      {"com1", Text(com_device_path[0], kDevicePathCap)},
      {"com2", Text(com_device_path[1], kDevicePathCap)},
      {"com3", Text(com_device_path[2], kDevicePathCap)},
      {"com4", Text(com_device_path[3], kDevicePathCap)},
      {"com5", Text(com_device_path[4], kDevicePathCap)},
      {"com6", Text(com_device_path[5], kDevicePathCap)},
      {"com7", Text(com_device_path[6], kDevicePathCap)},
      {"com8", Text(com_device_path[7], kDevicePathCap)},
  };
}

void WriteSections(FILE* f) {
  const Preferences& p = prefs;
  const vekModem& m = Modem();
  auto flag = [f](const char* key, uint8_t v) { fprintf(f, "%s=%d\n", key, v ? 1 : 0); };
  auto text = [f](const char* key, const std::string& v) { fprintf(f, "%s=%s\n", key, v.c_str()); };
  auto number = [f](const char* key, uint32_t v) { fprintf(f, "%s=%u\n", key, v); };

  fprintf(f, "\n[General]\n");
  flag("autoinit_port", p.autoinit_port);
  flag("autohangup_modem", p.autohangup_modem);
  flag("logfile_enable", p.logfile_enable);
  flag("logfile_create", p.logfile_create);
  flag("debug_flag", p.debug_flag);
  flag("warning_flag", p.warning_flag);
  flag("error_flag", p.error_flag);
  flag("force_window_output", p.force_window_output);
  flag("report_modem_traffic", p.report_modem_traffic);
  flag("report_inst_traffic", p.report_inst_traffic);
  text("directory_entry", p.directory_entry);

  fprintf(f, "\n[Modem]\n");
  text("modem_prefix", m.modem_prefix);
  number("modem_suffix", m.modem_suffix.empty() ? 0 : static_cast<uint8_t>(m.modem_suffix[0]));
  text("modem_reset", m.modem_reset);
  text("modem_init", m.modem_init);
  text("modem_dial", m.modem_dial);
  text("modem_hangup", m.modem_hangup);
  number("modem_dial_timeout", p.modem_dial_timeout);

  fprintf(f, "\n[Instrument]\n");
  int size = p.inst_dialog_size >= 0 && p.inst_dialog_size <= 3 ? p.inst_dialog_size : medium;
  text("inst_dialog_size", kSizeWords[size]);
  number("inst_refresh_interval", p.inst_refresh_interval);
  flag("screen_enable", p.screen_enable);
  flag("rawflags", p.rawflags);
  number("inst_separator", p.inst_separator);
  number("inst_terminator", p.inst_terminator);
  number("inst_timeout", p.inst_timeout);
  flag("inst_logfile_enable", p.inst_logfile_enable);
  flag("inst_logfile_create", p.inst_logfile_create);
  flag("inst_datafile_enable", p.inst_datafile_enable);
  flag("inst_datafile_create", p.inst_datafile_create);
  flag("esc8832_enable", p.esc8832_enable);
  text("esc8832_ip_addr", p.esc8832_ip_addr);
  flag("tcpip_enable", p.tcpip_enable);
  text("tcpip_addr", p.tcpip_addr);

  fprintf(f, "\n[Ports]\n");
  for (int i = 0; i < kComPorts; ++i) fprintf(f, "com%d=%s\n", i + 1, com_device_path[i].c_str());
}
}  // namespace

int LoadPreferences(const std::string& file_name, bool announce) {
  const std::string path = WorkPath(file_name);
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return ErrorMsg("Can't open preferences file \"%s\" for reading.", path.c_str());
  DebugMsg("Preferences file %s opened", path.c_str());

  const std::vector<Key> keys = Keys();
  std::string line;
  while (ReadIniLine(f, line)) {
    if (line.starts_with('[')) LowerCase(line);
    if (line.find("[directory]") != std::string::npos) break;
    StripLineEnd(line);
    if (line.starts_with("//") || line.starts_with(';') || line.starts_with('[')) continue;
    for (const Key& key : keys) {
      size_t n = strlen(key.name);
      if (line.compare(0, n, key.name) == 0 && line.size() > n && line[n] == '=' &&
          key.read(line.c_str() + n + 1))
        break;
    }
  }
  fclose(f);
  if (announce) InfoMsg("Preferences loaded from %s", file_name.c_str());
  return 0;
}

int SavePreferences(const std::string& file_name) {
  IniRewrite file;
  if (BeginIniRewrite(file_name, file) != 0) return -1;
  WriteSections(file.new_file);
  if (file.old_file) {
    std::string line;
    while (ReadIniLine(file.old_file, line)) {
      LowerCase(line);
      if (line.find("[directory]") != std::string::npos) break;
    }
  }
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
