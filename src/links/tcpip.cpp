#include "links/tcpip.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "base/clock.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/reply_checks.h"

namespace {
using Clock = std::chrono::steady_clock;

}  // namespace

tcpip::tcpip() {
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_ANY);
  peer.sin_port = htons(port);
}

uint16_t tcpip::SplitPort(const std::string& text, std::string* host) {
  size_t colon = text.find(':');
  if (host) *host = text.substr(0, colon);
  if (colon == std::string::npos) return kDefaultPort;
  return static_cast<uint16_t>(strtoul(text.c_str() + colon + 1, nullptr, 10));
}

int tcpip::SetAddress(const std::string& host, uint16_t new_port) {
  in_addr address{};
  if (!ResolveHost(host, address)) return ErrorMsg("TCPIP: invalid IP address %s", host.c_str());
  port = new_port;
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  return 0;
}

int tcpip::Connect() {
  std::string dotted = DottedAddress(peer);
  DebugMsg("Attempting to connect to IP %s", dotted.c_str());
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
  socket.Close();
  return -1;
}

int tcpip::WriteCommand(const char* command) {
  std::string frame = command;
  frame += '\r';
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

// Reads what arrives within left_ms into buffer[have .. limit): 0 with got (0 when the time ran
// out), -1 when the read failed or the peer closed.
int tcpip::ReadMore(char* buffer, size_t have, size_t limit, size_t& got, int left_ms) {
  got = 0;
  if (have >= limit) return 0;
  if (!socket.WaitReadable(left_ms)) return 0;
  if (!socket.Read(buffer + have, limit - have, got)) return socket.LastError() == kSockWouldBlock ? 0 : -1;
  return got == 0 ? -1 : 0;
}

int tcpip::DoReadResponseReturned(bool report, char* buffer, bool* stale) {
  const size_t limit = kReplySize - 1;
  memset(buffer, 0, kReplySize);

  // 1. Wait for the first bytes.
  if (!socket.WaitReadable(reply_wait_ms) || socket.BytesWaiting() <= 0) {
    return GCPP_TIMEOUT;
  }

  // 2. What has arrived.
  size_t count = 0;
  if (!socket.Read(buffer, limit, count) || count == 0) {
    int err = count == 0 && socket.LastError() != kSockWouldBlock ? kSockReset : socket.LastError();
    if (report) {
      ErrorMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    } else if (err != kSockWouldBlock) {
      ErrorMsg("Error while trying to read response %d", err);
    } else {
      DebugMsg("Doreadresponse would block");
      DebugMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    }
    return GCPP_TIMEOUT;
  }
  DebugMsg("ReadResponseReturn chars %d", static_cast<int>(count));
  DebugMsg("tcpip::DoReadResponseReturned count = %d, '%s'", static_cast<int>(count), buffer);

  auto fail = [&]() {
    if (report)
      ErrorMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    else
      DebugMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    return GCPP_TIMEOUT;
  };

  // 4. A binary block is complete when its length field is reached.
  const bool binary = IsBinaryType(static_cast<uint8_t>(buffer[0]));
  int result = binary ? -3 : 0;
  bool read_failed = false;
  size_t block = 0;
  bool cut = false;
  Deadline deadline(completion_ms);
  if (binary) {
    // Until the length field has arrived there is no telling how long the block is.
    while (count < 3 && deadline.MsLeft() > 0) {
      size_t got;
      if (ReadMore(buffer, count, limit, got, deadline.MsLeft()) != 0) {
        read_failed = true;
        break;
      }
      count += got;
    }
    unsigned length = count >= 3 ? BinaryLengthField(buffer) : 0;
    cut = length > limit;
    size_t want = cut ? limit : length;
    while (!read_failed && count < want && deadline.MsLeft() > 0) {
      DebugMsg("ReadResponseExtra %p, size %d", static_cast<void*>(this), static_cast<int>(want - count));
      size_t got;
      if (ReadMore(buffer, count, want, got, deadline.MsLeft()) != 0) {
        read_failed = true;
        break;
      }
      DebugMsg("ReadResponseReturnExtra %p, chars %d", static_cast<void*>(this), static_cast<int>(got));
      count += got;
    }
    block = length < count ? length : count;
    if (!read_failed && length < 3) {
      SleepMs(pause_ms);
      return ErrorMsg("Malformed binary reply (length %u) from instrument %p.", length, static_cast<void*>(this));
    }
  } else {
    DebugMsg("DoReadResponse(\"%s\")", buffer);
  }

  // 5.
  SleepMs(pause_ms);
  if (read_failed) return fail();

  if (binary) {
    if (cut) {
      Flush();
      return ErrorMsg("Binary reply of %u bytes from instrument %p is longer than %d bytes.",
                      BinaryLengthField(buffer), static_cast<void*>(this), static_cast<int>(limit));
    }
    // 8. No checksum on this link.
    if (BinaryStale(buffer, block)) {
      if (stale) *stale = true;
      DebugMsg("Binary stale layout detected");
    }
    return result;
  }

  // 6. The line end is CR and one more byte.
  auto complete = [](const char* piece, size_t n) { return n >= 2 && piece[n - 2] == '\r'; };
  if (!complete(buffer, count)) {
    std::vector<char> side(limit);
    bool done = false;
    while (!done && deadline.MsLeft() > 0 && count < limit) {
      size_t got;
      if (ReadMore(side.data(), 0, limit - count, got, deadline.MsLeft()) != 0) return fail();
      if (got == 0) continue;
      memcpy(buffer + count, side.data(), got);
      count += got;
      done = complete(side.data(), got) || complete(buffer, count);
    }
    if (!done)
      ErrorMsg("Full response from instrument not received - no cr on end of ascii response!");
  }

  // 7.
  return CheckAsciiReply(buffer, count, 2, -1, stale, "ASCII stale layout detected");
}

void tcpip::CloseInst() {
  DebugMsg("tcpip::CloseInst() %p", static_cast<void*>(this));
  socket.Close();
}
