#include "links/esc8832.h"

#include <cstring>
#include <string>

#include "base/messages.h"
#include "base/clock.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/reply_checks.h"

esc8832::esc8832() {
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_ANY);
  peer.sin_port = htons(port);
}

int esc8832::SetLogger(const std::string& host, uint16_t new_port) {
  in_addr address{};
  if (!ResolveHost(host, address)) return ErrorMsg("ESC8832: invalid IP address %s", host.c_str());
  port = new_port;
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  return 0;
}

int esc8832::Connect() {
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
  return ErrorMsg("Error on Connect()");
}

int esc8832::WriteCommand(const char* command, int address, char terminator) {
  std::string frame;
  if (address != 0) frame += static_cast<char>(address);
  frame += command;
  frame += terminator;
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

int esc8832::ReadDataRequiredLength(char* buffer, size_t n) {
  size_t have = 0;
  while (have < n) {
    DebugMsg("esc8832::ReadDataRequiredLength %p, %d", static_cast<void*>(this), static_cast<int>(n - have));
    size_t got = 0;
    bool ok = socket.WaitReadable(timeout_ms) && socket.Read(buffer + have, n - have, got);
    DebugMsg("esc8832::Read error_code = %d, count = %d", ok ? 0 : socket.LastError(), static_cast<int>(got));
    if (!ok || got == 0) return -1;
    have += got;
  }
  return static_cast<int>(n);
}

int esc8832::ReadData(char* buffer, size_t n) {
  size_t have = 0;
  while (have < n) {
    DebugMsg("esc8832::ReadData %p, %d", static_cast<void*>(this), static_cast<int>(n - have));
    size_t got = 0;
    bool ok = socket.WaitReadable(timeout_ms) && socket.Read(buffer + have, n - have, got);
    if (!ok || got == 0) return -1;
    bool has_cr = memchr(buffer + have, '\r', got) != nullptr;
    have += got;
    if (has_cr) break;
  }
  return static_cast<int>(have);
}

int esc8832::DoReadResponse(bool report, char* buffer, int separator, bool* stale) {
  memset(buffer, 0, kReplySize);
  auto fail = [&]() {
    if (report)
      ErrorMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    else
      DebugMsg("Error while reading response from instrument %p.", static_cast<void*>(this));
    return GCPP_TIMEOUT;
  };
  auto finish = [&]() {
    DebugMsg("DoReadResponse(\"%s\")", buffer);
    SleepMs(pause_ms);
  };

  int got = ReadDataRequiredLength(buffer, 1);
  const uint8_t type = static_cast<uint8_t>(buffer[0]);
  if (got < 0) {
    finish();
    return fail();
  }
  if (type >= 1 && type <= 4) {
    // Through the logger the length counts the bytes after the header, checksum included.
    got = ReadDataRequiredLength(buffer + 1, 2);
    unsigned length = got < 0 ? 0 : BinaryLengthField(buffer);
    DebugMsg("Expecting %u characters (%u) (%u)", length, static_cast<uint8_t>(buffer[1]),
             static_cast<uint8_t>(buffer[2]));
    const size_t room = kReplySize - 4;  // 27996
    const bool malformed = got >= 0 && length < 2;
    const bool cut = length > room;
    if (got >= 0 && !malformed) got = ReadData(buffer + 3, cut ? room : length);
    finish();
    if (malformed || cut) {
      // Whatever else the logger sends of this block must not be taken for the next reply.
      char drop[1000];
      size_t n;
      while (socket.BytesWaiting() > 0 && socket.Read(drop, sizeof drop, n) && n > 0) {
      }
      if (malformed) return ErrorMsg("Malformed binary reply (length %u) through the logger.", length);
      return ErrorMsg("Binary reply of %u bytes through the logger is longer than %d bytes.", length,
                      static_cast<int>(room));
    }
    if (got < 0) return fail();
    const size_t total = static_cast<size_t>(got) + 3;
    // A block cut short at a CR may not even hold its checksum.
    const size_t data = total >= 5 ? total - 2 : 3;
    uint16_t computed = ByteSum16(buffer, data);
    unsigned received = total >= 5 ? static_cast<uint8_t>(buffer[data]) | static_cast<uint8_t>(buffer[data + 1]) << 8 : 0;
    if (total < 5 || computed != received) {
      ErrorMsg("Checksum error in message: expected 0x%04X, got 0x%04X", computed, received);
      return -2;
    }
    DebugMsg("Checksum okay");
    // The block before the logger's checksum.
    if (BinaryStale(buffer, total - 2)) {
      if (stale) *stale = true;
      DebugMsg("Binary stale layout detected");
    }
    return -3;
  }

  // ASCII, and type 5 too.
  got = buffer[0] == '\r' ? 0 : ReadData(buffer + 1, kReplySize - 2);
  finish();
  if (got < 0) return fail();
  const size_t total = static_cast<size_t>(got) + 1;
  return CheckAsciiReply(buffer, total, 1, separator, stale, "ASCII stale layout detected");
}

void esc8832::CloseInst() {
  DebugMsg("esc8832::CloseInst() %p", static_cast<void*>(this));
  socket.Close();
}
