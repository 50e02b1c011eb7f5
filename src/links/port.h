#pragma once
#include <cstdint>

// The one serial port, shared by every instrument on the line, the modem and the firmware senders.
class vekPort {
 public:
  vekPort(int com_port = 1, long baud = 1200, int data = 8, int stop = 1, char parity = 'N', int hand_shake = 0)
      : com_port(com_port), baud(baud), data(data), stop(stop), parity(parity), hand_shake(hand_shake) {}
  virtual ~vekPort() = default;

  int com_port;
  long baud;
  int data;
  int stop;
  char parity;
  int hand_shake;
  bool port_open = false;
  bool link_open = false;
  bool modem_flag = false;
  int open_port = -1;
};

// Exchanges in progress on the serial line and on the network links.
extern bool serial_busy;
extern bool net_busy;

extern vekPort* the_port;
