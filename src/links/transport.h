// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an instrument's commands are framed and its replies read with: its settings that the
// links need. The network links keep their own waits and quiet times.
struct LinkExchange {
  int address = 0;  // 0 none, else 0x80 | address
  char separator = '\n';
  char terminator = '\r';
  unsigned timeout_ms = 2000;   // each read's wait
  int pause_ms = 150;           // quiet time around an exchange on the serial line
  bool report_traffic = false;  // ASCII replies of the serial line also go to the console
};

// The connection that carries one instrument's commands and replies: the serial line it shares
// with the other addresses, its own TCP/IP connection, or a logger's connection. All three frame
// replies alike (links/reply_framing.h); they differ in how bytes come and go. Used on the
// link's thread only.
class vekTransport {
 public:
  virtual ~vekTransport() = default;

  // Opens a connection of its own: 0 or -1 (a retry after a loss says nothing when `report` is
  // false). The shared serial line is opened by its port: 0.
  virtual int Connect(bool report) = 0;
  // One command, framed as this link wants it: 0 or negative.
  virtual int SendFrame(const char* command, const LinkExchange& exchange) = 0;
  // One reply into `buffer` (kReplySize bytes): 0 ASCII, -3 binary, -2 checksum error, or a
  // negative link code. `stale` is set when the reply says the layout has changed.
  virtual int ReadReply(bool report, char* buffer, const LinkExchange& exchange, bool* stale) = 0;
  // Ends a connection of its own; the serial line goes on for the others.
  virtual void CloseInst() = 0;
  // Has a connection of its own, and so an exchange queue of its own.
  virtual bool OwnConnection() const = 0;
};
