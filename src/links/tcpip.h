// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "links/sock_manager.h"
#include "links/transport.h"

// An instrument's own TCP connection. Commands go out without an address byte, ended by CR;
// replies may arrive in pieces.
class tcpip : public vekTransport {
 public:
  static constexpr uint16_t kDefaultPort = 9880;

  tcpip();

  // Cuts `text` at its first ':' into the host part (kept in `host`) and returns the port
  // after the colon; 9880 when there is none, 0 when what follows the colon is no port number
  // (1..65535).
  uint16_t SplitPort(const std::string& text, std::string* host = nullptr);
  // 0, or -1 after "TCPIP: invalid IP address %s" (or a port of 0). Until an address has been
  // set the link does not connect anywhere.
  int SetAddress(const std::string& host, uint16_t port);
  // SplitPort and SetAddress of an address text as the user writes it: 0 or -1, reported.
  int SetAddressText(const std::string& text);
  bool HasAddress() const { return has_peer_; }
  int Connect();  // 0 or -1
  int WriteCommand(const char* command);  // 0 or -1
  void Flush();
  int WriteData(const void* bytes, size_t n);  // 0 or -1
  // 0 ASCII, -3 binary, -2 checksum error, -1 malformed binary block, -802 no or failed reply.
  int DoReadResponseReturned(bool report, char* buffer, bool* stale);
  void CloseInst() override;

  // As a transport: commands go without an address byte, and the link keeps its own waits.
  int Connect(bool) override { return Connect(); }
  int SendFrame(const char* command, const LinkExchange&) override { return WriteCommand(command); }
  int ReadReply(bool report, char* buffer, const LinkExchange&, bool* stale) override {
    return DoReadResponseReturned(report, buffer, stale);
  }
  bool OwnConnection() const override { return true; }

  vekStreamSocket socket;
  sockaddr_in peer{};
  uint16_t port = kDefaultPort;  // host byte order; the peer address holds it in network order

  // Waits: for a first byte, for the rest of a reply, and for a connection.
  int reply_wait_ms = 10000;
  int completion_ms = 5000;
  int connect_timeout_ms = 5000;
  int pause_ms = 150;  // the instruments need this much quiet around an exchange

 private:
  bool has_peer_ = false;
};
