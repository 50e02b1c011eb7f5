// SPDX-License-Identifier: GPL-3.0-or-later
// Where a reply ends on each link, fed byte by byte and in one piece: the framing must not
// depend on how the bytes arrived.
#include <gtest/gtest.h>

#include <string>

#include "links/reply_framing.h"

namespace {
using State = ReplyFrame::State;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

const char* Name(ReplyLink link) {
  return link == ReplyLink::kSerial ? "serial" : link == ReplyLink::kTcpip ? "tcpip" : "esc8832";
}

struct Case {
  ReplyLink link;
  std::string bytes;
  State state;   // once all bytes have arrived
  size_t size;   // complete: the reply's bytes
  const char* what;
};

TEST(FrameReply, EachLinkEndsItsRepliesAsItsPeersSendThem) {
  const Case cases[] = {
      // Serial: ASCII to the terminator; blocks to their length, records and their checksum.
      {ReplyLink::kSerial, "date 12-16-26\r", State::kComplete, 14, "ASCII to the terminator"},
      {ReplyLink::kSerial, "date 12-16-26\r\n", State::kComplete, 14, "the LF after the terminator is no part"},
      {ReplyLink::kSerial, "\r", State::kComplete, 1, "an empty reply"},
      {ReplyLink::kSerial, "date 12-1", State::kMore, 0, "ASCII without its end"},
      {ReplyLink::kSerial, Bytes({5, 6, 0, 'a', 'b', 'c', 'x'}), State::kComplete, 6, "a block to its length"},
      {ReplyLink::kSerial, Bytes({1, 5, 0, 12, 13, 0x13, 0}), State::kComplete, 7, "records and their checksum"},
      {ReplyLink::kSerial, Bytes({1, 5, 0, 12, 13, 0x13}), State::kMore, 7, "a checksum half there"},
      {ReplyLink::kSerial, Bytes({1, 5}), State::kMore, 3, "a header half there"},
      {ReplyLink::kSerial, Bytes({3, 2, 0}), State::kMalformed, 0, "a length shorter than the header"},
      // TCP/IP: CR and one more byte; blocks to their length, no checksum.
      {ReplyLink::kTcpip, "date 12-16-26\r\n", State::kComplete, 15, "ASCII with CR LF"},
      {ReplyLink::kTcpip, "date 12-16-26\r", State::kMore, 0, "CR without the byte after it"},
      {ReplyLink::kTcpip, Bytes({1, 5, 0, 12, 13}), State::kComplete, 5, "records without checksum"},
      {ReplyLink::kTcpip, Bytes({1, 0, 0}), State::kMalformed, 0, "a length of zero"},
      // ESC 8832: ASCII to the first CR; the length counts payload and checksum, every type.
      {ReplyLink::kEsc8832, "date 12-16-26\r", State::kComplete, 14, "ASCII to the first CR"},
      {ReplyLink::kEsc8832, "date\r late", State::kComplete, 5, "what follows the CR is no part"},
      {ReplyLink::kEsc8832, Bytes({1, 4, 0, 12, 13, 0x1E, 0}), State::kComplete, 7, "a CR inside records"},
      {ReplyLink::kEsc8832, Bytes({1, 4, 0, 12, 13, 0x1E}), State::kMore, 7, "a block cut after its CR"},
      {ReplyLink::kEsc8832, Bytes({5, 3, 0, 13, 0x15, 0}), State::kComplete, 6, "other data as a block too"},
      {ReplyLink::kEsc8832, Bytes({1, 1, 0}), State::kMalformed, 0, "no room for the checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.link)) + ": " + c.what);
    const ReplyFrame whole = FrameReply(c.link, c.bytes);
    EXPECT_EQ(whole.state, c.state);
    if (c.state != State::kMalformed) {
      EXPECT_EQ(whole.size, c.size);
    }
    // Fed as the bytes come in: never whole before the end it names, and whole there.
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      const ReplyFrame part = FrameReply(c.link, std::string_view(c.bytes).substr(0, n));
      if (part.state == State::kComplete) {
        EXPECT_EQ(part.size, c.size) << n;
        EXPECT_GE(n, c.size) << n;
      }
    }
  }
}

// A binary block through the logger: its length field counts the bytes after the header, so
// the block as the other links give it is one byte longer than that field.
TEST(BinaryBlockSize, CountsTheHeaderOnEveryLink) {
  EXPECT_EQ(BinaryBlockSize(ReplyLink::kSerial, 10), 10u);
  EXPECT_EQ(BinaryBlockSize(ReplyLink::kTcpip, 10), 10u);
  EXPECT_EQ(BinaryBlockSize(ReplyLink::kEsc8832, 9), 10u);  // 7 bytes of payload and the checksum
}
}  // namespace
