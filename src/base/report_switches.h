// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user chose to have reported: read by the messages, the console log and the links'
// traffic echo, kept by the settings.
struct ReportSwitches {
  bool inst_traffic = false;         // every exchange with an instrument, on the console
  bool modem_traffic = false;        // what the modem says
  bool force_window_output = false;  // messages as boxes, never console lines
  bool debug = false, warning = true, error = true;
  bool logfile_create = true;  // the console log starts a new file rather than appending
};

// The switches in force: the settings' answer once they have given their source, else the
// defaults above.
ReportSwitches CurrentReportSwitches();
void SetReportSwitchesSource(ReportSwitches (*source)());
