// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "base/line_settings.h"

inline constexpr size_t kCommandLineCap = 46;

class vekPort;
class vekSerial;

// The Hayes-style modem on the serial port. The command strings are settings of tavox.ini.
// Every operation blocks while it waits (pauses, the wait for "OK", the carrier watch), sleeping.
class vekModem : public ModemCommands {
 public:
  vekModem() = default;
  virtual ~vekModem() = default;

  int ModemInit(vekPort& port);  // 0 or -1 (reported)
  int Install(vekSerial* serial);  // 0 or a code
  int Reset(bool report);          // report: 0 or -1 (reported); else the code of vekReset
  int vekReset();
  int Initialize();                 // 0 or -1
  int Dial(const char* number);     // 0 or -1
  int HangUp();                     // 0 or -1
  int vekHangUp();                  // 0, -801 or a code
  int Write(const char* text, bool wait, bool command_prefix);  // 0 or a code
  // Reads one line into buffer (size bytes with the terminator) within budget ms: the budget left
  // (0: time ran out) or a code.
  int GetModemInput(char* buffer, int size, int budget);
  int MaybeGetModemChar(char* c);   // 1 when a character was read
  int Flush();
  int SetResponseWait(int time_ms, const char* expected = nullptr);
  // Carrier detect on the modem's line: 1 or 0, or a code.
  int CarrierDetect();
  // The attached link, or null; follows the port when it has reopened its line.
  vekSerial* Link();

  // Written on the line's thread, read by the menus on the window thread.
  std::atomic<uint8_t> dialed{0};
  std::atomic<uint8_t> installed{0};
  std::atomic<uint8_t> busy{0};
  // The carrier as the line's thread last saw it, for the menus and the exit question.
  std::atomic<bool> carrier_seen{false};
  int32_t response_wait = 0;
  std::string expected_response = "OK";
  char pause_char = '~';
  std::string command_line;                                 // 46
  vekSerial* link = nullptr;                                // the port's link, not owned
  vekPort* port = nullptr;                                  // the port of ModemInit, for resets

  // Takes the settings' command strings (ModemCommands). On the line's thread.
  void Apply(const ModemCommands& commands) { static_cast<ModemCommands&>(*this) = commands; }
};


extern vekModem* the_modem;
