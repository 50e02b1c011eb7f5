// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/esc8832.h"

#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/messages.h"
#include "links/link_errors.h"
#include "links/reply_checks.h"
#include "links/reply_framing.h"

esc8832::esc8832() {
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_ANY);
  peer.sin_port = htons(port);
}

int esc8832::SetLogger(const std::string& host, uint16_t new_port) {
  in_addr address{};
  // A bad address leaves no logger at all: an earlier one is not what the user asked for now.
  has_peer_ = false;
  if (!ResolveHost(host, address)) return ErrorMsg("ESC8832: invalid IP address %s", host.c_str());
  if (new_port == 0) return ErrorMsg("ESC8832: invalid port 0 for %s", host.c_str());
  port = new_port;
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  has_peer_ = true;
  return 0;
}

int esc8832::Connect(bool report) {
  if (!has_peer_) return ErrorMsg("ESC8832: no valid logger address has been set; not connecting.");
  std::string dotted = DottedAddress(peer);
  DebugMsg("Attempt to connect to IP %s", dotted.c_str());
  if (socket.CreateSocket() != 0) return ErrorMsg("Error on CreateSocket()");
  DebugMsg("esc8832::Connect() %p", static_cast<void*>(this));
  if (socket.Connect(peer, connect_timeout_ms) == 0) {
    DebugMsg("Connected to IP %s", dotted.c_str());
    return 0;
  }
  if (socket.LastError() == kSockTimedOut) DebugMsg("Error on Connect(%s) host not found", dotted.c_str());
  socket.Close();
  if (report) return ErrorMsg("Error on Connect()");
  DebugMsg("Error on Connect()");
  return -1;
}

int esc8832::WriteCommand(const char* command, int address, char terminator) {
  std::string frame;
  if (address != 0) frame += static_cast<char>(address);
  frame += command;
  frame += terminator;
  Flush();
  SleepMs(pause_ms);
  if (WriteData(frame.data(), frame.size()) != 0) {
    if (socket.LastError() != kSockWouldBlock) {
      ErrorMsg("while trying to send command \"%s\".", command);
      return -1;
    }
    return 0;
  }
  DebugMsg("Command sent (%d chars)", static_cast<int>(frame.size()));
  return 0;
}

int esc8832::WriteData(const void* bytes, size_t n) {
  DebugMsg("esc8832::WriteData %d %p", static_cast<int>(n), bytes);
  return socket.Write(bytes, n) ? 0 : -1;
}

void esc8832::Flush() {
  char drop[1000];
  while (socket.BytesWaiting() > 0) {
    size_t count = 0;
    if (!socket.Read(drop, sizeof drop, count) || count == 0) break;
    DebugMsg("esc8832::Flush dropped %d", static_cast<int>(count));
  }
}

int esc8832::DoReadResponse(bool report, char* buffer, int separator, bool* stale) {
  memset(buffer, 0, kReplySize);
  const size_t capacity = kReplySize - 1;  // the last byte stays zero

  // Pieces are read as they come, each within the time-out, until the framing says the reply is
  // whole: a binary block to its length field, wherever its pieces end and whatever bytes it holds.
  ReplyAssembly reply(ReplyLink::kEsc8832, buffer, capacity);
  bool failed = false, closed = false, announced = false;
  for (size_t want; (want = reply.Room()) > 0;) {
    DebugMsg("esc8832::ReadData %p, %d", static_cast<void*>(this), static_cast<int>(want));
    size_t got = 0;
    const bool ok = socket.WaitReadable(timeout_ms) && socket.Read(reply.Next(), want, got);
    DebugMsg("esc8832::Read error_code = %d, count = %d", ok ? 0 : socket.LastError(), static_cast<int>(got));
    if (!ok || got == 0) {
      failed = true;
      closed = ok;  // readable, yet nothing came: the logger has closed the connection
      break;
    }
    reply.Add(got);
    if (reply.HeaderKnown() && !announced) {
      announced = true;
      DebugMsg("Expecting %u characters (%u) (%u)", reply.frame().length_field, static_cast<uint8_t>(buffer[1]),
               static_cast<uint8_t>(buffer[2]));
    }
  }
  // What came behind the reply belongs to no reply.
  reply.CutExtra();
  const ReplyFrame& frame = reply.frame();
  const size_t have = reply.have();

  DebugMsg("DoReadResponse(\"%s\")", buffer);
  SleepMs(pause_ms);

  if (closed) {
    ErrorMsg("ESC8832: the logger at %s closed the connection.", DottedAddress(peer).c_str());
    socket.Close();
    return GCPP_TIMEOUT;
  }
  if (failed) {
    if (report)
      ErrorMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    else
      DebugMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    return GCPP_TIMEOUT;
  }

  if (!frame.binary) {
    // ASCII: the checks measure from the end of the text, its CR the line end.
    return CheckAsciiReply(buffer, have, 1, separator, stale, "ASCII stale layout detected");
  }
  if (reply.Malformed() || reply.TooLong()) {
    Flush();
    if (reply.TooLong())
      return ErrorMsg("Binary reply of %u bytes through the logger is longer than %d bytes.", frame.length_field,
                      static_cast<int>(capacity - 3));
    return ErrorMsg("Malformed binary reply (length %u) through the logger.", frame.length_field);
  }
  // The logger's checksum: the last two bytes, the sum of all bytes before them.
  const size_t data = have - 2;
  if (CheckBlockSum(buffer, data) != 0) return -2;
  // The block before the logger's checksum.
  if (BinaryStale(buffer, data)) {
    if (stale) *stale = true;
    DebugMsg("Binary stale layout detected");
  }
  return -3;
}

void esc8832::CloseInst() {
  DebugMsg("esc8832::CloseInst() %p", static_cast<void*>(this));
  socket.Close();
}
