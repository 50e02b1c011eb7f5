// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Where an instrument's reply ends, told from the bytes that have arrived so far. The links read
// what is waiting, hand everything they hold to FrameReply and read on while it asks for more;
// it does no I/O and keeps no state, so any byte stream can be fed to it.
//
//  serial: ASCII ends at the terminator. A binary block's length field counts the whole block;
//          records (type 1) are followed by their 16-bit checksum.
//  TCP/IP: ASCII is whole when its last byte but one is CR. Binary blocks as on the serial
//          line, without a checksum.
//  ESC 8832: ASCII ends at the first CR. A binary block's length field counts the bytes after
//          the three-byte header, the logger's 16-bit checksum included, for every type.
enum class ReplyLink { kSerial, kTcpip, kEsc8832 };

struct ReplyFrame {
  enum class State {
    kMore,       // not whole yet
    kComplete,   // the first `size` bytes are the reply; anything after it belongs to no reply
    kMalformed,  // a length field shorter than the block's own header (and checksum)
  };
  State state = State::kMore;
  bool binary = false;
  unsigned length_field = 0;  // binary, once the header has arrived
  // kComplete: bytes of the reply. kMore: the least number of bytes that can complete it
  // (0 while that cannot be told: an ASCII reply, or nothing yet).
  size_t size = 0;
};

ReplyFrame FrameReply(ReplyLink link, std::string_view arrived, uint8_t terminator = '\r');

// The block of a binary reply without the link's own checksum, as its length field gives it:
// the field itself on the serial line and TCP/IP, one more than it through the logger.
size_t BinaryBlockSize(ReplyLink link, unsigned length_field);

// The bookkeeping of one reply being read into a buffer of `capacity` bytes: where the next
// piece goes, how much of it may come, and when to stop. The link reads, this counts; it does
// no I/O itself. A binary block is read no further than its length field says.
class ReplyAssembly {
 public:
  ReplyAssembly(ReplyLink link, char* buffer, size_t capacity, uint8_t terminator = '\r');

  // Where the next read puts its bytes, and at most how many may come: 0 once the reply is
  // whole or malformed, when a block is longer than the buffer, or when the buffer is full.
  char* Next() const { return buffer_ + have_; }
  size_t Room() const;
  // The read brought n bytes (at most Room()).
  void Add(size_t n);

  size_t have() const { return have_; }
  const ReplyFrame& frame() const { return frame_; }
  bool Whole() const { return frame_.state == ReplyFrame::State::kComplete; }
  bool Malformed() const { return frame_.state == ReplyFrame::State::kMalformed; }
  bool TooLong() const { return frame_.binary && frame_.size > capacity_; }
  // The header of a block has arrived (its length field can be told).
  bool HeaderKnown() const { return frame_.binary && have_ >= 3; }
  // Takes what came behind a whole reply off the buffer (zeroed there); returns how many bytes.
  size_t CutExtra();

 private:
  ReplyLink link_;
  char* buffer_;
  size_t capacity_;
  uint8_t terminator_;
  size_t have_ = 0;
  ReplyFrame frame_;
};
