// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "base/line_settings.h"
#include <array>
#include <cstdint>
#include <string>

// Panel sizes of instrument windows, stored in tavox.ini as words.
enum InstDialogSize : int32_t { small = 0, medium = 1, large = 2, full = 3 };

// The one global settings record. Stored fields carry the key names of tavox.ini; texts are
// kept within the capacities noted (capacity counts the terminator, as the file's readers do).
struct Preferences {
  // [General]
  uint8_t autoinit_port = 0;
  uint8_t autohangup_modem = 1;
  uint8_t logfile_enable = 0;
  uint8_t logfile_create = 1;
  uint8_t debug_flag = 0;
  uint8_t warning_flag = 1;
  uint8_t error_flag = 1;
  uint8_t force_window_output = 0;
  uint8_t report_modem_traffic = 0;
  uint8_t report_inst_traffic = 0;
  std::string directory_entry = "Tavox";  // 256
  // [Modem]: the command strings are modem_commands; the time-out lives here.
  uint32_t modem_dial_timeout = 30;
  // [Instrument]
  int32_t inst_dialog_size = medium;
  uint32_t inst_refresh_interval = 15;
  uint8_t screen_enable = 1;
  uint8_t rawflags = 0;
  uint8_t inst_separator = 10;
  uint8_t inst_terminator = 13;
  uint32_t inst_timeout = 2000;
  uint8_t inst_logfile_enable = 0;
  uint8_t inst_logfile_create = 1;
  uint8_t inst_datafile_enable = 0;
  uint8_t inst_datafile_create = 1;
  uint8_t esc8832_enable = 0;
  std::string esc8832_ip_addr;  // 65
  uint8_t tcpip_enable = 0;
  std::string tcpip_addr;  // 512
  // [Window]: where the main window was when the program last ended; maximised the first time.
  uint8_t main_maximized = 1;
  int32_t main_x = 0, main_y = 0;
  int32_t main_width = 0, main_height = 0;  // 0: no place kept
  std::string main_screen;                  // 128; the screen's name

  // Run-time copies of the selected dialing-directory entry.
  std::string dial_number;  // 64
  uint8_t autodial = 0;
  uint8_t autopoll = 0;
  std::array<int32_t, 100> poll_list = MakeEmptyList();
  uint8_t first_run = 0;

  static std::array<int32_t, 100> MakeEmptyList() {
    std::array<int32_t, 100> list{};
    list.fill(-1);
    return list;
  }
};

inline constexpr size_t kDirectoryEntryCap = 256;
inline constexpr size_t kEsc8832AddrCap = 65;
inline constexpr size_t kTcpipAddrCap = 512;
inline constexpr size_t kDialNumberCap = 64;
inline constexpr size_t kScreenNameCap = 128;

extern Preferences prefs;

// The settings file's name in the working directory.
inline constexpr const char* kIniFile = "tavox.ini";

// Reads working directory + file_name; 0 when the file was read, -1 when it could not be opened.
// A value the Preferences dialog would refuse (or no number where one belongs) leaves its setting
// as it was and is reported once, with the value used instead. Keys in sections the program does
// not know are not its settings.
int LoadPreferences(const std::string& file_name, bool announce);
// Rewrites working directory + file_name from the record, keeping the sections it does not know
// (as they stand) and its [Directory] section.
int SavePreferences(const std::string& file_name);

// [Modem]'s command strings, on the window thread; the modem takes them with PostLineSettings.
extern ModemCommands modem_commands;
