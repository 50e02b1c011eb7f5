// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// What a location sets on the serial line. The window thread keeps the location's copy; the line
// gets its own as a job on the line's thread, so the line's fields change only there.
struct LineSettings {
  int com_port = 1;
  std::string device_path;  // the device COM n names when the settings were taken
  long baud = 1200;
  int data = 8;
  int stop = 1;
  char parity = 'N';
  int hand_shake = 0;
  bool modem_flag = false;
};
