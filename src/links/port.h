// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/line_settings.h"

class vekSerial;  // the port's link: the serial kit's link with a time-limited string reader
class SerialDevice;
class DataFormat;
class LineStatus;

// The one serial port, shared by every instrument on the line, the modem and the firmware senders.
// Construction does not open the line; PortInit opens and configures it.
class vekPort : public LineSettings {
 public:
  vekPort(int com_port = 1, long baud = 1200, int data = 8, int stop = 1, char parity = 'N', int hand_shake = 0);
  virtual ~vekPort();

  int PortInit();   // 0 or -1
  // Takes a location's settings for the next PortInit. On the line's thread.
  void Apply(const LineSettings& settings);
  int PortData();   // kit result
  int HandShake();  // kit result
  // Buffer holds count + 1 bytes; the text read so far stays in it on a time-out.
  int GetString(char* buffer, int count, int terminator, long timeout_ms);  // count or negative code
  int PutString(const char* text);  // count written including the trailing LF; 0 for no text
  int PutChar(uint8_t byte);        // 0 when sent
  int WriteBytes(const uint8_t* buffer, int length);  // count written
  int ReadRequiredLength(uint8_t* buffer, int n, long timeout_ms);  // count or -1
  int FlushTx();
  int FlushRx();
  int ToggleRts();
  int ToggleDtr();
  int PulseDtr();
  int SendBreak(bool announce);
  vekSerial* Link() const { return link.get(); }

  // The line-status report of the Comm utilities ("Lines: CD 0  RTS 1 ..."); 0 or -1 after an error.
  int LineStatusReport();
  // Carrier detect: 1 or 0, or a code when the port is not open or cannot tell.
  int CarrierDetect();

  // The settings (LineSettings) are the line's own: device_path, when set, names the line's device
  // instead of COM n's.
  bool port_open = false;
  // Read by the menus on the window thread.
  std::atomic<bool> link_open{false};
  std::unique_ptr<SerialDevice> device;  // the open device, or none
  std::unique_ptr<vekSerial> link;
  DataFormat* data_format = nullptr;     // borrowed from the link
  LineStatus* line_status = nullptr;     // borrowed from the link
  int open_port = -1;
  // Why the last PortInit could not open the device ("... is in use by another program.").
  std::string open_error;

 private:
  void Release();
  int ReportSetupFailure(const char* what, const char* fallback);
  int ToggleLine(bool rts);
};

// Name of a handshake style for messages: "none", "XON/XOFF", "RTS/CTS", "DTR/DSR", "unknown".
const char* HandShakeName(int hand_shake);

extern vekPort* the_port;
