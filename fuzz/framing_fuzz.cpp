// SPDX-License-Identifier: GPL-3.0-or-later
// The framing of replies on every link, fed arbitrary bytes in arbitrary pieces as reads bring
// them: where each piece is written, how much may come, where the reply ends, and the checks the
// links then make on it. The buffer is exactly as large as the reader's, so a write or a read past
// it shows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "links/reply_checks.h"
#include "links/reply_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Two bytes of set-up: the link and its terminator, and the buffer size. Small buffers reach
  // their limits; the others are the readers' own.
  const ReplyLink link = static_cast<ReplyLink>(data[0] % 3);
  const uint8_t terminator = (data[0] & 0x80) ? static_cast<uint8_t>(data[0] & 0x7F) : '\r';
  static const size_t kCapacities[] = {1, 2, 3, 4, 5, 8, 64, 300, kReplySize - 2, kReplySize - 1};
  const size_t capacity = kCapacities[data[1] % (sizeof kCapacities / sizeof kCapacities[0])];
  data += 2;
  size -= 2;

  std::vector<char> buffer(capacity);
  ReplyAssembly reply(link, buffer.data(), capacity, terminator);
  // Pieces: a length byte, then up to that many bytes.
  size_t at = 0;
  while (at < size && reply.Room() > 0) {
    const size_t want = 1 + static_cast<size_t>(data[at]) * data[at];
    at++;
    const size_t n = std::min({want, size - at, reply.Room()});
    memcpy(reply.Next(), data + at, n);
    at += n;
    reply.Add(n);
    if (reply.have() > capacity) abort();
  }

  const ReplyFrame frame = reply.frame();
  if (reply.Whole()) {
    if (frame.size == 0 || frame.size > reply.have()) abort();
    reply.CutExtra();
    if (reply.have() != frame.size) abort();
    // The reply alone, framed at once, ends where it ended piece by piece.
    const ReplyFrame again = FrameReply(link, std::string_view(buffer.data(), frame.size), terminator);
    if (again.state != ReplyFrame::State::kComplete || again.size != frame.size) abort();
  }
  if (reply.Room() > capacity - reply.have()) abort();

  // What the links check on a framed reply.
  const size_t have = reply.have();
  bool stale = false;
  if (!frame.binary) {
    CheckAsciiReply(buffer.data(), have, link == ReplyLink::kTcpip ? 2 : 1, link == ReplyLink::kTcpip ? -1 : '\n',
                    &stale, "stale");
  } else if (reply.HeaderKnown()) {
    const size_t block = std::min(have, BinaryBlockSize(link, frame.length_field));
    BinaryStale(buffer.data(), block);
    ByteSum16(buffer.data(), block);
  }
  return 0;
}
