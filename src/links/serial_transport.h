// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "links/transport.h"

class vekPort;

// A command as the serial line carries it: the address byte in front (none for 0), the
// terminator behind; the port adds LF.
std::string SerialFrame(int address_byte, const char* command, char terminator);

// Puts a framed command on the line: 0, or negative after saying what failed.
int PutFrame(vekPort& port, const std::string& frame, const char* command);

// An instrument's place on the serial line (the_port, or a line of its own), which it shares
// with the other addresses: commands carry the address byte, and the line stays open when the
// instrument goes.
class vekSerialTransport : public vekTransport {
 public:
  explicit vekSerialTransport(vekPort* line = nullptr) : line_(line) {}
  int Connect(bool) override { return 0; }
  int SendFrame(const char* command, const LinkExchange& exchange) override;
  int ReadReply(bool report, char* buffer, const LinkExchange& exchange, bool* stale) override;
  void CloseInst() override {}
  bool OwnConnection() const override { return false; }

 private:
  vekPort* Line() const;
  vekPort* line_;
};
