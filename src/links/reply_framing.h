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
