// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "links/sock_manager.h"
#include "links/transport.h"

// A link to instruments behind an ESC 8832 data logger: commands are framed as on the serial
// line (address byte, command, terminator; no LF) and sent to the logger's port.
class esc8832 : public vekTransport {
 public:
  static constexpr uint16_t kLoggerPort = 9883;

  esc8832();

  // Points the link at the logger; 0, or -1 after "ESC8832: invalid IP address %s". Until an
  // address has been set the link does not connect anywhere.
  int SetLogger(const std::string& host, uint16_t port = kLoggerPort);
  bool HasLogger() const { return has_peer_; }
  int Connect(bool report = true) override;  // 0 or -1; a retry after a lost connection does not report
  // address 0 sends no address byte. 0 or -1.
  int WriteCommand(const char* command, int address, char terminator);
  int WriteData(const void* bytes, size_t n);  // 0 or -1
  // Drops whatever is waiting: the rest of an earlier reply must not pass for the next one.
  void Flush();
  // 0 ASCII, -3 binary, -2 checksum error, -1 malformed binary block, -802 failed read.
  int DoReadResponse(bool report, char* buffer, int separator, bool* stale);
  void CloseInst() override;

  // As a transport: each read waits the instrument's time-out.
  int SendFrame(const char* command, const LinkExchange& exchange) override {
    return WriteCommand(command, exchange.address, exchange.terminator);
  }
  int ReadReply(bool report, char* buffer, const LinkExchange& exchange, bool* stale) override {
    timeout_ms = static_cast<int>(exchange.timeout_ms);
    return DoReadResponse(report, buffer, static_cast<uint8_t>(exchange.separator), stale);
  }
  bool OwnConnection() const override { return true; }

  vekStreamSocket socket;
  sockaddr_in peer{};
  uint16_t port = kLoggerPort;  // host byte order

  // How long each read waits for the logger's next piece; the instrument's time-out.
  int timeout_ms = 2000;
  int connect_timeout_ms = 5000;
  int pause_ms = 150;

 private:
  bool has_peer_ = false;
};
