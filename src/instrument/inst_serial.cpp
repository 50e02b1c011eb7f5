#include <cstring>

#include "base/clock.h"
#include "base/messages.h"
#include "instrument/inst.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/reply_framing.h"
#include "links/serial.h"
#include "settings/preferences.h"

int vekInst::DoReadResponse(bool report, char* buffer) {
  if (!the_port || !the_port->link_open || !the_port->Link()) {
    if (report)
      ErrorMsg("Attempt to get response from uninitialized instrument (serial) %p.", static_cast<void*>(this));
    else
      DebugMsg("Attempt to get response from uninitialized instrument (serial) %p.", static_cast<void*>(this));
    buffer[0] = '\0';
    return -1;
  }
  vekPort& port = *the_port;
  vekSerial& link = *port.Link();
  memset(buffer, 0, kReplySize);
  DebugMsg("timeout = %d", static_cast<int>(timeout));

  // Room for a block, its checksum and one more byte, and the zero that ends the buffer.
  const size_t capacity = kReplySize - 2;
  const uint8_t end = static_cast<uint8_t>(terminator);
  // What is waiting is read in one go and the framing says when the reply is whole. Each step
  // (the first byte, a block's header, the rest) has the time-out; a long block more.
  Deadline deadline(timeout);
  size_t have = 0;
  ReplyFrame frame;
  int result = 0;
  bool announced = false, too_long = false;
  for (;;) {
    frame = FrameReply(ReplyLink::kSerial, std::string_view(buffer, have), end);
    if (frame.state != ReplyFrame::State::kMore) break;
    if (frame.binary && have >= 3 && !announced) {
      announced = true;
      DebugMsg("Expecting %u characters (%u) (%u)", frame.length_field, static_cast<uint8_t>(buffer[1]),
               static_cast<uint8_t>(buffer[2]));
      const unsigned length = frame.length_field;
      deadline = Deadline(length > 1000 ? static_cast<long>(timeout) + length : timeout);
    }
    if (frame.size > capacity) {
      too_long = true;  // refused at once: no reason to wait for all of it
      break;
    }
    const size_t want = frame.size > have ? frame.size - have : capacity - have;
    if (want == 0) break;  // ASCII that fills the buffer without its terminator
    const int got = link.ReadSome(reinterpret_cast<uint8_t*>(buffer) + have, static_cast<int>(want),
                                  deadline.MsLeft());
    if (got < 0) {
      result = got;
      break;
    }
    if (got == 0) {
      if (frame.binary && have >= 3) {
        DebugMsg("Read short data %d, exp %d", static_cast<int>(have), static_cast<int>(frame.size));
        // Without its checksum a record block cannot be trusted; other blocks keep zeros.
        if (buffer[0] == 1) result = GCPP_TIMEOUT;
      } else {
        if (!frame.binary) DebugMsg("DoGetString returning GCPP_TIMEOUT on character %d", static_cast<int>(have));
        result = GCPP_TIMEOUT;
      }
      break;
    }
    if (have == 0) deadline = Deadline(timeout);
    have += static_cast<size_t>(got);
  }
  if (frame.state == ReplyFrame::State::kComplete) {
    // Bytes behind the reply belong to no reply; a record block may be followed by one more byte.
    link.Unread(reinterpret_cast<const uint8_t*>(buffer) + frame.size, static_cast<int>(have - frame.size));
    memset(buffer + frame.size, 0, have - frame.size);
    have = frame.size;
    if (frame.binary && buffer[0] == 1 && link.ReadSome(reinterpret_cast<uint8_t*>(buffer) + have, 1, 10) == 1) have++;
  }
  if (!frame.binary && have > 0 && prefs.report_inst_traffic) ConsoleWriteLine(std::string(buffer, have));

  SleepMs(pause_ms);

  if (result < 0) {
    if (report) {
      if (port.line_status && port.line_status->Refresh() == 0 && (port.line_status->errors & LINE_OVERRUN))
        ErrorMsg("Hardware overrun while reading response from instrument %p.", static_cast<void*>(this));
      ErrorMsg("%s while reading response from instrument at address %d.", LinkErrorText(result).c_str(), address);
    } else {
      DebugMsg("%s while reading response from instrument at address %d.", LinkErrorText(result).c_str(), address);
    }
    return result;
  }

  if (!frame.binary)
    return CheckAsciiReply(buffer, have, 1, static_cast<uint8_t>(separator), &stale_layout,
                           "Serial ASCII stale layout detected");

  const unsigned length = frame.length_field;
  if (frame.state == ReplyFrame::State::kMalformed)
    return ErrorMsg("Malformed binary reply (length %u) from instrument at address %d.", length, address);
  if (too_long) {
    port.FlushRx();
    return ErrorMsg("Binary reply of %u bytes from instrument at address %d is longer than the reply buffer.",
                    length, address);
  }
  if (buffer[0] == 1) {
    DebugMsg("Bin Checksum: n_chars %x, 0: %x last: %x", length, static_cast<uint8_t>(buffer[0]),
             static_cast<uint8_t>(buffer[length - 1]));
    uint16_t computed = ByteSum16(buffer, length);
    DebugMsg("computed checksum: 0x%X", computed);
    unsigned received = static_cast<uint8_t>(buffer[length]) | static_cast<uint8_t>(buffer[length + 1]) << 8;
    if (computed != received) {
      ErrorMsg("Checksum error in message: expected 0x%04X, got 0x%04X", computed, received);
      return -2;
    }
    DebugMsg("Checksum okay");
  }
  if (BinaryStale(buffer, length)) {
    stale_layout = true;
    DebugMsg("Serial Binary stale layout detected");
  }
  return -3;
}
