// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_state.h"

#include "app/commands.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "settings/directory.h"
#include "settings/preferences.h"

namespace {
bool LinkOpen() { return the_port && the_port->link_open; }
bool SocketsReady() { return sock_manager && sock_manager->ready; }

bool RuleA() { return the_port && location_line.modem_flag && LinkOpen() && the_modem && !the_modem->busy; }

// Windows that are open stay open through a polling run: it skips their addresses.
bool RuleB(const FrameState&) {
  // Looking at a menu changes no setting: direct TCP/IP wins over the ESC 8832 wherever both
  // are on, without switching the other off.
  if (prefs.tcpip_enable == 1) return false;
  if (prefs.esc8832_enable == 1) return SocketsReady();
  if (!LinkOpen()) return false;
  if (location_line.modem_flag) return the_modem && the_modem->dialed;
  return true;
}

// Open windows stay: a connect run skips the addresses that already have one.
bool RuleC(const FrameState&) { return prefs.tcpip_enable == 1; }

// A window's commands follow its own link, whatever link the selected location names.
bool RuleD(const FrameState& s) { return s.active_is_instrument && s.active_link_ready; }
}  // namespace

bool CommandEnabled(int command, const FrameState& s) {
  switch (command) {
    case CM_DIAL:
    case CM_REDIAL:
    case CM_HANGUP:
    case CM_RESET: return RuleA();
    case CM_STATUS:
    case CM_BREAK:
    case CM_TOGGLEDTR:
    case CM_TOGGLERTS:
    case CM_CLEARRX:
    case CM_CLEARTX: return LinkOpen();
    case CM_POLLCONFIG:
    case CM_POLLALL: return RuleB(s);
    case CM_TCPCONNECT:
    case CM_IPADDRESSES: return RuleC(s);
    case CM_SETTIMER:
    case CM_REFRESH:
    case CM_LOADRECORDS:
    case CM_AUTOLREC: return RuleD(s);
    case CM_INSTLOGFILE:
    case CM_SIZESMALL:
    case CM_SIZEMEDIUM:
    case CM_SIZELARGE:
    case CM_SIZEFULL: return s.active_child && !s.active_is_console;
    case CM_SAVEGRAPH: return s.active_is_instrument;
    case CM_FILEPRINT:
    case CM_FILEPRINTERSETUP:
    case CM_FILEPRINTPREVIEW: return s.active_child && (s.printer_usable || prefs.debug_flag);
    // Without a printer the graph is printed to a PDF file.
    case CM_PRINTGRAPH: return s.active_is_instrument;
    case CM_PRINTTOPDF: return s.active_child;
    case CM_BACKUPCONFIG:
    case CM_RESTORECONFIG: return s.active_has_config;
    default: return true;
  }
}

std::string PollConfigText(const std::array<int32_t, 100>& poll_list) {
  std::string text = "&Config:";
  size_t n = 0;
  while (n < poll_list.size() && poll_list[n] != -1) ++n;
  if (n == 0) return text + " -1";
  for (size_t i = 0; i < n && i < 4; ++i) text += " " + std::to_string(poll_list[i]);
  if (n > 4) text += " +";
  return text;
}
