// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SerialLink;

// The XMODEM CRC-16: polynomial 0x1021, initial value 0, no reflection.
uint16_t Crc16Xmodem(const uint8_t* data, size_t length, uint16_t crc = 0);

// Sends one file with XMODEM-1K: 1024-byte blocks padded with 0x1A, CRC-16 unless the receiver
// asks for the 8-bit checksum, each block resent until acknowledged; ten errors end the transfer.
class Xmodem1K {
 public:
  explicit Xmodem1K(SerialLink& link) : link_(link) {}
  // 0 when the whole file was sent, else a transfer code (-901 ... -932) or a link code.
  int Send(const std::string& path);

  // Called after each acknowledged block; returning false cancels the transfer.
  std::function<bool(long sent, long total)> progress;
  long start_timeout_ms = 60000;  // for the receiver's first request
  long reply_timeout_ms = 10000;  // for each block's answer
  static constexpr int kMaxErrors = 10;
  bool used_crc = false;  // how the receiver asked for the blocks
  int errors() const { return errors_; }

 private:
  int WaitStart(bool* crc);
  int SendBlock(uint8_t number, const uint8_t* data, bool crc);
  void CancelRemote();
  SerialLink& link_;
  int errors_ = 0;
};
