// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <ctime>
#include <string>

#include "base/messages.h"
#include "base/clock.h"
#include "base/work_dir.h"
#include "base/fixed_text.h"
#include "instrument/inst.h"
#include "settings/preferences.h"

std::string LogTimeNow() {
  // Own tables keep the names English in any locale; they are indexed by tm_wday (0 is Sunday) and
  // tm_mon (0 is January).
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  tm local{};
  // Fills a local structure, where localtime would share a static one between threads.
  localtime_r(&now, &local);
  char text[64];
  snprintf(text, sizeof text, "%s %s %d %02d:%02d:%02d %d", kDays[local.tm_wday % 7], kMonths[local.tm_mon % 12],
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return text;
}

std::string vekInst::LogFileName() const {
  // The second variant letter, a space when there is none (or no identity yet).
  char letter = static_cast<char>(inst_variant >> 8 & 0xFF);
  if (letter == '\0') letter = ' ';
  const int short_address = address >= 0 ? (address & 0x7F) : -1;
  char name[64];
  // Model 42 with variant "PS" gives "42S.log" at address 42 or over TCP/IP, and "42S7.log" at
  // address 7.
  if (short_address < 0 || short_address == inst_model)
    snprintf(name, sizeof name, "%d%c.log", inst_model, letter);
  else
    snprintf(name, sizeof name, "%d%c%d.log", inst_model, letter, short_address);
  return name;
}

void vekInst::LogFile(const char* name) {
  DebugMsg("LogFile(%s) (open? %d)", name ? name : "(null)", log_open ? 1 : 0);
  // A call while the log is open only closes it and ignores `name`; changing to another file takes
  // a second call.
  if (log_open) {
    if (log_file) {
      fputs("\n", log_file);
      fflush(log_file);
      fclose(log_file);
    }
    log_file = nullptr;
    log_open = false;
    InfoMsg("Log file \"%s\" closed.", log_path.c_str());
    return;
  }
  // The directory and the name are joined as they stand, with no separator put between them.
  log_path = CutText(tavox_path + (name ? std::string(name) : LogFileName()), kLogPathSize);
  const bool create = prefs.inst_logfile_create != 0;
  log_file = fopen(log_path.c_str(), create ? "w" : "a");
  // log_open is still false here, so after a failed open the exchanges simply go unlogged.
  if (!log_file) {
    ErrorMsg("Unable to open \"%s\" for %s.", log_path.c_str(), create ? "writing" : "appending");
    return;
  }
  InfoMsg("Log file \"%s\" opened.", log_path.c_str());
  log_open = true;
  // When appending, an empty line sets this session apart from the earlier text.
  if (!create) fputs("\n", log_file);
  fprintf(log_file, "//\n// %s %s//\n", log_path.c_str(), CTimeNow().c_str());
}
