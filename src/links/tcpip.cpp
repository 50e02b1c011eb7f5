// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/tcpip.h"

#include <cstring>

#include "base/messages.h"
#include "base/clock.h"
#include "links/link_errors.h"
#include "links/reply_checks.h"
#include "links/reply_framing.h"

// Carries one instrument's commands and replies over its own TCP connection. An address must be
// set first, which turns has_peer_ on; Connect then opens the socket to peer, WriteCommand sends a
// command and DoReadResponseReturned collects the answer. The exchange is strictly in turn:
// WriteCommand throws away whatever is still waiting, so a reply must be read before the next
// command goes out. Reply framing is left to ReplyAssembly, while this code decides how long to
// wait and what a lost connection means.
tcpip::tcpip() {
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_ANY);
  peer.sin_port = htons(port);
}

// Without a colon the whole text is the host. A second colon counts as a non-digit and gives 0, as
// does an empty port after the colon.
uint16_t tcpip::SplitPort(const std::string& text, std::string* host) {
  size_t colon = text.find(':');
  if (host) *host = text.substr(0, colon);
  if (colon == std::string::npos) return kDefaultPort;
  // Only a whole number in range is a port: ":99999" is no port, not 34463.
  const std::string digits = text.substr(colon + 1);
  // The range is checked after each digit, so a long number cannot overflow: "70000" grows through
  // 7, 70, 700 and 7000 and is refused at 70000.
  unsigned long number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<unsigned long>(c - '0');
    if (number > 65535) return 0;
  }
  return static_cast<uint16_t>(digits.empty() ? 0 : number);
}

// On failure port and peer keep their earlier values, so has_peer_ is what tells whether they may
// be used.
int tcpip::SetAddress(const std::string& host, uint16_t new_port) {
  in_addr address{};
  // A bad address leaves no peer at all: an earlier one is not what the user asked for now.
  has_peer_ = false;
  if (!ResolveHost(host, address)) return ErrorMsg("TCPIP: invalid IP address %s", host.c_str());
  if (new_port == 0) return ErrorMsg("TCPIP: invalid port 0 for %s", host.c_str());
  port = new_port;
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  has_peer_ = true;
  return 0;
}

int tcpip::SetAddressText(const std::string& text) {
  std::string host;
  const uint16_t number = SplitPort(text, &host);
  if (number == 0) {
    // SetAddress is not reached on this path, so the earlier peer has to be dropped here.
    has_peer_ = false;
    return ErrorMsg("TCPIP: invalid port in %s: a port is a number from 1 to 65535", text.c_str());
  }
  return SetAddress(host, number);
}

int tcpip::Connect() {
  if (!has_peer_) return ErrorMsg("TCPIP: no valid IP address has been set; not connecting.");
  std::string dotted = DottedAddress(peer);
  DebugMsg("Attempting to connect to IP %s", dotted.c_str());
  // CreateSocket closes any previous connection, so calling Connect again starts from a fresh
  // socket.
  if (socket.CreateSocket() != 0) return ErrorMsg("Error on CreateSocket() error=%d", socket.LastError());
  DebugMsg("tcpip::Connect() inst=%p", static_cast<void*>(this));
  if (socket.Connect(peer, connect_timeout_ms) == 0) {
    DebugMsg("Connected to IP %s", dotted.c_str());
    return 0;
  }
  int err = socket.LastError();
  if (err == kSockTimedOut)
    DebugMsg("Error on Connect(%s) host not found", dotted.c_str());
  else if (err == kSockRefused)
    DebugMsg("Error on Connect(%s) port not available on host", dotted.c_str());
  else
    DebugMsg("Error on Connect(%s) error =%d", dotted.c_str(), err);
  // Only the socket goes; has_peer_ stays set, so Connect can be tried again without a new
  // address.
  socket.Close();
  return -1;
}

int tcpip::WriteCommand(const char* command) {
  std::string frame = command;
  frame += '\r';
  // Bytes left from an earlier exchange would otherwise be read as the start of this command's
  // reply.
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

void tcpip::Flush() {
  DebugMsg("tcpip::Flush");
  char drop[1000];
  // Takes at most 1000 bytes a turn, so 2500 waiting bytes go in three reads. It ends when nothing
  // waits or the count fails, and does not wait for bytes still on their way.
  while (socket.BytesWaiting() > 0) {
    size_t count = 0;
    if (!socket.Read(drop, sizeof drop, count) || count == 0) break;
    DebugMsg("tcpip::ReadDataRequiredLength ret count = %d", static_cast<int>(count));
  }
}

int tcpip::WriteData(const void* bytes, size_t n) {
  DebugMsg("tcpip::WriteData %d %p", static_cast<int>(n), bytes);
  return socket.Write(bytes, n) ? 0 : -1;
}

// Waits up to reply_wait_ms for the first byte, and only then starts the completion time for the
// rest; with the defaults a slow reply can take about 15 s plus the pause. The negative results
// are not all failures: -3 means that a binary block is in the buffer.
int tcpip::DoReadResponseReturned(bool report, char* buffer, bool* stale) {
  const size_t limit = kReplySize - 1;  // the last byte stays zero
  // The zeros, with the last byte kept out of the limit, let the buffer be printed as a string
  // however much has arrived.
  memset(buffer, 0, kReplySize);

  // 1. Wait for the first bytes (or the instrument's end of the connection).
  if (!socket.WaitReadable(reply_wait_ms)) return GCPP_TIMEOUT;

  // 2.-4. and 6. Read what has arrived, then more as it comes, until the framing says the reply
  // is whole or the completion time has passed.
  Deadline completion(completion_ms);
  ReplyAssembly reply(ReplyLink::kTcpip, buffer, limit);
  bool first = true, failed = false, closed = false;
  int first_error = 0;
  for (size_t want; (want = reply.Room()) > 0;) {
    // The first read needs no wait, since step 1 has already seen the socket readable. Later reads
    // share one deadline, so a reply that trickles in cannot stretch the time.
    if (!first) {
      // Running out of time does not count as failed: what has come so far still goes through the
      // checks below.
      if (!socket.WaitReadable(completion.MsLeft())) break;  // the time ran out
      if (reply.frame().binary) DebugMsg("ReadResponseExtra %p, size %d", static_cast<void*>(this), static_cast<int>(want));
    }
    size_t got = 0;
    if (!socket.Read(reply.Next(), want, got)) {
      failed = true;
      first_error = socket.LastError();
      break;
    }
    // Room() was above zero, so a read of 0 bytes can only be the end of the connection. Pieces
    // already gathered are then given up too.
    if (got == 0) {
      failed = closed = true;
      break;
    }
    reply.Add(got);
    if (first) {
      DebugMsg("ReadResponseReturn chars %d", static_cast<int>(reply.have()));
      DebugMsg("tcpip::DoReadResponseReturned count = %d, '%s'", static_cast<int>(reply.have()), buffer);
    } else if (reply.frame().binary) {
      DebugMsg("ReadResponseReturnExtra %p, chars %d", static_cast<void*>(this), static_cast<int>(got));
    }
    first = false;
  }
  const ReplyFrame& frame = reply.frame();
  const size_t have = reply.have();
  if (!frame.binary && !failed) DebugMsg("DoReadResponse(\"%s\")", buffer);

  // 5.
  SleepMs(pause_ms);
  if (closed) {
    // An end of file is no reply that is late: the connection is gone until Connect again.
    ErrorMsg("TCPIP: the instrument at %s closed the connection.", DottedAddress(peer).c_str());
    socket.Close();
    return GCPP_TIMEOUT;
  }
  if (failed) {
    // With report off, only a failed first read other than would-block is shown as an error; the
    // other cases go to the debug log.
    if (report)
      ErrorMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    else if (!first)
      DebugMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    else if (first_error != kSockWouldBlock)
      ErrorMsg("Error while trying to read response %d", first_error);
    else {
      DebugMsg("Doreadresponse would block");
      DebugMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    }
    return GCPP_TIMEOUT;
  }

  if (frame.binary) {
    if (reply.Malformed())
      return ErrorMsg("Malformed binary reply (length %u) from instrument %p.", frame.length_field,
                      static_cast<void*>(this));
    if (reply.TooLong()) {
      // Drops what has already arrived of the oversized block, so that it is not taken for another
      // reply.
      Flush();
      return ErrorMsg("Binary reply of %u bytes from instrument %p is longer than %d bytes.", frame.length_field,
                      static_cast<void*>(this), static_cast<int>(limit));
    }
    // 8. No checksum on this link; a block cut short is returned as it is.
    const size_t block = frame.length_field < have ? frame.length_field : have;
    // Only bytes really received are looked at: with a length field of 500 and 320 bytes read,
    // block is 320.
    if (BinaryStale(buffer, block)) {
      if (stale) *stale = true;
      DebugMsg("Binary stale layout detected");
    }
    return -3;
  }

  // A missing end is reported, but the partial text is still checked and its result returned.
  if (frame.state != ReplyFrame::State::kComplete)
    ErrorMsg("Full response from instrument not received - no cr on end of ascii response!");
  // 7.
  return CheckAsciiReply(buffer, have, 2, -1, stale, "ASCII stale layout detected");
}

// The peer address is kept, so Connect can open the link again.
void tcpip::CloseInst() {
  DebugMsg("tcpip::CloseInst() %p", static_cast<void*>(this));
  socket.Close();
}
