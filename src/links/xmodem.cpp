// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/xmodem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/clock.h"
#include "links/link_errors.h"
#include "links/serial_kit.h"

namespace {
// Sends a file over a serial link in numbered 1024-byte blocks. Send waits for the receiver's
// first request, which picks CRC or checksum for the whole transfer, then hands each block to
// SendBlock, which returns once it is acknowledged, and finally repeats the end mark until that is
// acknowledged too. All steps share the count in errors_, so the limit holds for the file and not
// for each block. Negative link codes are passed up as they are.
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kPad = 0x1A;
constexpr int kBlock = 1024;

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
}  // namespace

// Passing an earlier result as crc continues the sum over data in pieces. For the single byte 0x01
// from 0, crc starts as 0x0100, seven shifts make it 0x8000, and the eighth drops the top bit and
// gives 0x1021.
uint16_t Crc16Xmodem(const uint8_t* data, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; i++) {
    crc ^= static_cast<uint16_t>(data[i]) << 8;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

// The result of the write is ignored, because the transfer is already ending with a code of its
// own.
void Xmodem1K::CancelRemote() {
  const uint8_t cancel[] = {kCan, kCan, kCan};
  link_.Write(cancel, sizeof cancel);
}

// One deadline covers all bytes, so noise cannot prolong the wait. A cancel needs two CAN bytes in
// a row; any other byte between them starts the count again.
int Xmodem1K::WaitStart(bool* crc) {
  Deadline until(start_timeout_ms);
  bool cancel_seen = false;
  for (;;) {
    int left = until.MsLeft();
    if (left <= 0) return XFER_SYNC;
    int c = link_.ReadByte(left);
    if (c == GCPP_TIMEOUT) return XFER_SYNC;
    if (c < 0) return c;
    if (c == 'C' || c == kNak) {
      *crc = c == 'C';
      return 0;
    }
    if (c == kCan) {
      if (cancel_seen) return XFER_REMOTE_CANCEL;
      cancel_seen = true;
    } else {
      cancel_seen = false;
    }
  }
}

int Xmodem1K::SendBlock(uint8_t number, const uint8_t* data, bool crc) {
  uint8_t frame[3 + kBlock + 2];
  frame[0] = kStx;
  frame[1] = number;
  // The complement lets the receiver check the number: block 1 goes out as 0x01, 0xFE.
  frame[2] = static_cast<uint8_t>(~number);
  std::copy(data, data + kBlock, frame + 3);
  int length = 3 + kBlock;
  if (crc) {
    uint16_t sum = Crc16Xmodem(data, kBlock);
    frame[length++] = static_cast<uint8_t>(sum >> 8);
    frame[length++] = static_cast<uint8_t>(sum);
  } else {
    uint8_t sum = 0;
    for (int i = 0; i < kBlock; i++) sum = static_cast<uint8_t>(sum + data[i]);
    frame[length++] = sum;
  }
  for (;;) {
    int w = link_.Write(frame, length);
    if (w < 0) return w;
    if (w != length) return XFER_SEND_BUFFER;
    bool cancel_seen = false;
    int answer;
    // One deadline per answer, so a peer sending noise cannot keep us here.
    Deadline until(reply_timeout_ms);
    for (;;) {
      int left = until.MsLeft();
      answer = left > 0 ? link_.ReadByte(left) : GCPP_TIMEOUT;
      if (answer < 0 && answer != GCPP_TIMEOUT) return answer;
      if (answer == kAck || answer == kNak || answer == GCPP_TIMEOUT) break;
      if (answer == kCan) {
        if (cancel_seen) return XFER_REMOTE_CANCEL;
        cancel_seen = true;
      } else {
        cancel_seen = false;  // stray requests ('C') and noise are skipped
      }
    }
    if (answer == kAck) return 0;
    // A refusal and a silence count alike and resend the same frame; the tenth error ends the
    // transfer.
    if (++errors_ >= kMaxErrors) return XFER_TOO_MANY_ERRORS;
  }
}

int Xmodem1K::Send(const std::string& path) {
  // Starts the count afresh, so one object can send several files.
  errors_ = 0;
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
  if (!file) return XFER_OPEN_FILE;
  if (fseek(file.get(), 0, SEEK_END) != 0) return XFER_READ_FILE;
  long total = ftell(file.get());
  if (total < 0 || fseek(file.get(), 0, SEEK_SET) != 0) return XFER_READ_FILE;

  bool crc = true;
  int r = WaitStart(&crc);
  if (r != 0) return r;
  used_crc = crc;

  std::vector<uint8_t> block(kBlock);
  uint8_t number = 1;
  long sent = 0;
  for (;;) {
    size_t got = fread(block.data(), 1, kBlock, file.get());
    if (got == 0) {
      if (ferror(file.get())) {
        CancelRemote();
        return XFER_READ_FILE;
      }
      break;
    }
    // A file of 1500 bytes gives a full block, then 476 bytes and 548 of padding. An empty file
    // sends no block at all, only the end mark.
    std::fill(block.begin() + static_cast<long>(got), block.end(), kPad);
    r = SendBlock(number, block.data(), crc);
    if (r != 0) {
      // A receiver that has cancelled itself needs no cancel back.
      if (r != XFER_REMOTE_CANCEL) CancelRemote();
      return r;
    }
    // Wraps from 255 to 0, as the one-byte block number on the line does.
    number++;
    // Counts file bytes without padding, so progress ends at the file's size.
    sent += static_cast<long>(got);
    if (progress && !progress(sent, total)) {
      CancelRemote();
      return XFER_USER_CANCEL;
    }
  }

  for (;;) {
    if (link_.WriteByte(kEot) != 0) return XFER_TRANSMIT_EOF;
    int answer = link_.ReadByte(reply_timeout_ms);
    if (answer == kAck) return 0;
    if (answer < 0 && answer != GCPP_TIMEOUT) return answer;
    // Any answer but ACK counts here, on top of the errors from the blocks: after nine of those,
    // one more fails the transfer.
    if (++errors_ >= kMaxErrors) return XFER_TRANSMIT_EOF;
  }
}
