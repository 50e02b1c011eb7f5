// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/reply_framing.h"

#include <cstring>

#include "links/reply_checks.h"

namespace {
// Finds where a reply ends from the bytes received so far, by the rules of each link. FrameReply
// judges the bytes from their start on every call, and ReplyAssembly keeps the count between
// reads. A caller reads at most Room() bytes to Next(), reports them with Add, repeats while there
// is room, and then calls CutExtra.
constexpr size_t kHeader = 3;
constexpr size_t kChecksum = 2;

// Whole size of a binary block with its checksum, or 0 when the length field cannot be right.
size_t BinaryTotal(ReplyLink link, uint8_t type, unsigned field) {
  switch (link) {
    case ReplyLink::kSerial:
      if (field < kHeader) return 0;
      // A length field of 20 gives 22 bytes for records and 20 for the other types.
      return field + (type == 1 ? kChecksum : 0);
    case ReplyLink::kTcpip:
      return field < kHeader ? 0 : field;
    case ReplyLink::kEsc8832:
      return field < kChecksum ? 0 : kHeader + field;
  }
  return 0;
}

ReplyFrame Ascii(ReplyLink link, std::string_view arrived, uint8_t terminator) {
  ReplyFrame frame;
  if (link == ReplyLink::kTcpip) {
    // CR and one more byte end the line.
    if (arrived.size() >= 2 && arrived[arrived.size() - 2] == '\r') {
      frame.state = ReplyFrame::State::kComplete;
      frame.size = arrived.size();
    }
    return frame;
  }
  const char end = static_cast<char>(link == ReplyLink::kSerial ? terminator : '\r');
  const size_t at = arrived.find(end);
  if (at != std::string_view::npos) {
    frame.state = ReplyFrame::State::kComplete;
    frame.size = at + 1;
  }
  return frame;
}
}  // namespace

ReplyFrame FrameReply(ReplyLink link, std::string_view arrived, uint8_t terminator) {
  if (arrived.empty()) return {};
  const uint8_t type = static_cast<uint8_t>(arrived[0]);
  if (!IsBinaryType(type)) return Ascii(link, arrived, terminator);

  ReplyFrame frame;
  frame.binary = true;
  // Asking for exactly the header keeps the next read from running past a short block.
  if (arrived.size() < kHeader) {
    frame.size = kHeader;
    return frame;
  }
  frame.length_field = BinaryLengthField(arrived.data());
  const size_t total = BinaryTotal(link, type, frame.length_field);
  if (total == 0) {
    frame.state = ReplyFrame::State::kMalformed;
    return frame;
  }
  frame.size = total;
  if (arrived.size() >= total) frame.state = ReplyFrame::State::kComplete;
  return frame;
}

size_t BinaryBlockSize(ReplyLink link, unsigned length_field) {
  // Through the logger a field of 20 means 3 + 20 = 23 bytes in all; without the 2-byte checksum
  // that is 21, the field plus one.
  return link == ReplyLink::kEsc8832 ? size_t{length_field} + 1 : length_field;
}

ReplyAssembly::ReplyAssembly(ReplyLink link, char* buffer, size_t capacity, uint8_t terminator)
    : link_(link), buffer_(buffer), capacity_(capacity), terminator_(terminator) {}

size_t ReplyAssembly::Room() const {
  if (frame_.state != ReplyFrame::State::kMore || TooLong()) return 0;
  // Once a block's size is known, only its missing bytes are allowed. An ASCII reply has size 0
  // here and may fill the buffer.
  if (frame_.size > have_) return frame_.size - have_;
  return capacity_ - have_;
}

void ReplyAssembly::Add(size_t n) {
  const size_t room = Room();
  // Capped at the room, so have_ cannot pass the capacity.
  have_ += n < room ? n : room;
  frame_ = FrameReply(link_, std::string_view(buffer_, have_), terminator_);
}

size_t ReplyAssembly::CutExtra() {
  // A first read can bring more than the reply: with 12 bytes held and a frame of 10, 2 are cut.
  if (!Whole() || have_ <= frame_.size) return 0;
  const size_t extra = have_ - frame_.size;
  memset(buffer_ + frame_.size, 0, extra);
  have_ = frame_.size;
  return extra;
}
