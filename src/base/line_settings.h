// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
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

inline constexpr size_t kModemPrefixCap = 4;
inline constexpr size_t kModemInitCap = 40;
inline constexpr size_t kModemCommandCap = 20;

// The modem's command strings, as [Modem] of the settings file gives them. Kept by the settings
// on the window thread; the modem takes a copy on the line's thread.
struct ModemCommands {
  std::string modem_prefix = "AT";                          // 4
  std::string modem_suffix = "\r";                          // 4, one character or empty
  std::string modem_init = "&F X4 V1 E0 F1 L2 M1 S0=0 &C1 &D2";  // 40
  std::string modem_dial = "DT";                            // 20
  std::string modem_hangup = "~+++~~ATH0";                  // 20
  std::string modem_reset = "Z";                            // 20
};
