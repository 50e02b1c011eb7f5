#pragma once
#include <cstdint>
#include <string>

// The Hayes-style modem on the serial port. The command strings are settings of tavox.ini.
class vekModem {
 public:
  vekModem() = default;
  virtual ~vekModem() = default;

  uint8_t dialed = 0;
  uint8_t installed = 0;
  uint8_t busy = 0;
  int32_t response_wait = 0;
  std::string expected_response = "OK";
  char pause_char = '~';
  std::string command_line;                                 // 46
  std::string modem_prefix = "AT";                          // 4
  std::string modem_suffix = "\r";                          // 4, one character or empty
  std::string modem_init = "&F X4 V1 E0 F1 L2 M1 S0=0 &C1 &D2";  // 40
  std::string modem_dial = "DT";                            // 20
  std::string modem_hangup = "~+++~~ATH0";                  // 20
  std::string modem_reset = "Z";                            // 20
};

inline constexpr size_t kModemPrefixCap = 4;
inline constexpr size_t kModemInitCap = 40;
inline constexpr size_t kModemCommandCap = 20;

extern vekModem* the_modem;
