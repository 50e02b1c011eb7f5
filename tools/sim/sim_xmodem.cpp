// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_xmodem.h"

#include <poll.h>
#include <unistd.h>

namespace sim {

namespace {
// Receives a file over a serial descriptor by XMODEM with CRC, taking 128-byte and 1024-byte
// blocks. Until the first block header it keeps sending 'C', spending one try each time;
// afterwards each bad or late block costs a NAK and one of ten errors. The error count is never
// reset by a good block.
constexpr char kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18;

bool Send(int fd, char byte, const StopSignal& stop) { return WriteAll(fd, std::string(1, byte), stop); }
}  // namespace

uint16_t Crc16(const std::string& bytes, size_t from, size_t n) {
  uint16_t crc = 0;
  // Works bit by bit from the high end; the caller must keep from + n within the string.
  for (size_t i = from; i < from + n; i++) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) << 8);
    for (int b = 0; b < 8; b++) crc = crc & 0x8000 ? static_cast<uint16_t>(crc << 1 ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

int XmodemReceive(int fd, std::string& data, const StopSignal& stop, int ask_ms, int tries) {
  data.clear();
  uint8_t expected = 1;
  bool started = false;
  int errors = 0;
  while (errors < 10) {
    if (!started) {
      if (tries-- <= 0) return -1;
      if (!Send(fd, 'C', stop)) return -1;
    }
    std::string head;
    if (!ReadExact(fd, head, 1, started ? 10000 : ask_ms, stop)) {
      if (stop.Raised()) return -1;
      if (started) {
        errors++;
        Send(fd, kNak, stop);
      }
      continue;
    }
    const char h = head[0];
    if (h == kEot) {
      Send(fd, kAck, stop);
      // An EOT before any block counts as failure, not as an empty file.
      return started ? 0 : -1;
    }
    if (h == kCan) return -1;
    if (h != kSoh && h != kStx) continue;  // line noise before a block
    started = true;
    const size_t size = h == kStx ? 1024 : 128;
    std::string block;
    // Number, its complement, the data and a two-byte CRC: 132 bytes after SOH, 1028 after STX.
    if (!ReadExact(fd, block, 2 + size + 2, 10000, stop)) {
      errors++;
      Send(fd, kNak, stop);
      continue;
    }
    const uint8_t number = static_cast<uint8_t>(block[0]);
    const uint16_t crc = static_cast<uint16_t>(static_cast<uint8_t>(block[2 + size]) << 8 | static_cast<uint8_t>(block[3 + size]));
    if (static_cast<uint8_t>(~block[1]) != number || Crc16(block, 2, size) != crc) {
      errors++;
      Send(fd, kNak, stop);
      continue;
    }
    // The 8-bit counter wraps from 255 to 0, as the sender's block numbers do.
    if (number == expected) {
      data.append(block, 2, size);
      expected++;
    }
    // A block sent again (our ACK was lost) is acknowledged and dropped.
    Send(fd, kAck, stop);
  }
  Send(fd, kCan, stop);
  Send(fd, kCan, stop);
  return -1;
}

}  // namespace sim
