// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/serial_transport.h"

#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/messages.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/reply_checks.h"
#include "links/reply_framing.h"
#include "links/serial.h"

// Sends a command as one frame over a serial port and gathers the instrument's reply into the
// caller's buffer. SendFrame flushes the input, pauses and hands the frame to PutFrame; ReadReply
// then reads pieces into a ReplyAssembly, which says how much more is wanted, and checks the
// result as text or as a binary block. Both work on the transport's own line_ if it has one and on
// the_port otherwise, so they share that port's input and must run in this order: a flush after
// the command could discard its reply.
vekPort* vekSerialTransport::Line() const { return line_ ? line_ : the_port; }

int vekSerialTransport::SendFrame(const char* command, const LinkExchange& exchange) {
  vekPort* const line = Line();
  if (!line || !line->link_open)
    return ErrorMsg("\"%s\" was not sent: the serial line is not open.", command);
  line->FlushRx();
  SleepMs(exchange.pause_ms);
  return PutFrame(*line, SerialFrame(exchange.address, command, exchange.terminator), command);
}

// An address of 0 means no address byte. Address 5, "ID" and '\r' give the bytes 05 49 44 0D; with
// address 0 the frame starts at 'I'.
std::string SerialFrame(int address_byte, const char* command, char terminator) {
  std::string frame;
  if (address_byte != 0) frame += static_cast<char>(address_byte);
  frame += command;
  frame += terminator;
  return frame;
}

// Returns 0 only when the whole frame was taken; a partial count is reported as an error, since
// the instrument would have an incomplete command.
int PutFrame(vekPort& port, const std::string& frame, const char* command) {
  const int length = static_cast<int>(frame.size());
  const int sent = port.PutString(frame.c_str());
  if (sent < 0) {
    ErrorMsg("%s while trying to send command \"%s\".", LinkErrorText(sent).c_str(), command);
    return sent;
  }
  if (sent < length) return ErrorMsg("Sent %d out of %d characters.", sent, length);
  DebugMsg("Command sent (%d chars)", length);
  return 0;
}

// buffer must hold kReplySize bytes, as all of them are zeroed. On the binary path *stale is only
// set to true, not reset, so the caller clears it beforehand; a null stale is accepted there.
int vekSerialTransport::ReadReply(bool report, char* buffer, const LinkExchange& exchange, bool* stale) {
  vekPort* const line = Line();
  if (!line || !line->link_open || !line->Link()) {
    if (report)
      ErrorMsg("No reply can be read: the serial line is not open.");
    else
      DebugMsg("No reply can be read: the serial line is not open.");
    buffer[0] = '\0';
    return -1;
  }
  vekPort& port = *line;
  vekSerial& link = *port.Link();
  const unsigned timeout = exchange.timeout_ms;
  memset(buffer, 0, kReplySize);
  DebugMsg("timeout = %d", static_cast<int>(timeout));

  // Room for a block, its checksum and one more byte, and the zero that ends the buffer.
  const size_t capacity = kReplySize - 2;
  const uint8_t end = static_cast<uint8_t>(exchange.terminator);
  // What is waiting is read in one go and the framing says when the reply is whole. Each step
  // (the first byte, a block's header, the rest) has the time-out; a long block more.
  ReplyAssembly reply(ReplyLink::kSerial, buffer, capacity, end);
  Deadline deadline(timeout);
  int result = 0;
  for (size_t want; (want = reply.Room()) > 0;) {
    // Noted before Add, so the step at which the header becomes known is seen once and the
    // deadline for the rest is set once.
    const bool header_known = reply.HeaderKnown();
    const int got = link.ReadSome(reinterpret_cast<uint8_t*>(reply.Next()), static_cast<int>(want), deadline.MsLeft());
    if (got < 0) {
      result = got;
      break;
    }
    if (got == 0) {
      // A time-out inside a block whose first byte is not 1 leaves result at 0, so the short block
      // goes on to the checks below.
      if (reply.HeaderKnown()) {
        DebugMsg("Read short data %d, exp %d", static_cast<int>(reply.have()), static_cast<int>(reply.frame().size));
        // Without its checksum a record block cannot be trusted; other blocks keep zeros.
        if (buffer[0] == 1) result = GCPP_TIMEOUT;
      } else {
        if (!reply.frame().binary)
          DebugMsg("DoGetString returning GCPP_TIMEOUT on character %d", static_cast<int>(reply.have()));
        result = GCPP_TIMEOUT;
      }
      break;
    }
    const bool first = reply.have() == 0;
    reply.Add(static_cast<size_t>(got));
    if (first) deadline = Deadline(timeout);
    if (reply.HeaderKnown() && !header_known) {
      const unsigned length = reply.frame().length_field;
      DebugMsg("Expecting %u characters (%u) (%u)", length, static_cast<uint8_t>(buffer[1]),
               static_cast<uint8_t>(buffer[2]));
      // A block over 1000 bytes gets one more millisecond per byte: with a time-out of 3000, a
      // length of 5000 allows 8000 ms, while a length of 1000 keeps 3000.
      deadline = Deadline(length > 1000 ? static_cast<long>(timeout) + length : timeout);
    }
  }
  const ReplyFrame& frame = reply.frame();
  if (reply.Whole()) {
    // Bytes behind the reply belong to the next reader; a record block may be followed by one
    // more byte.
    link.Unread(reinterpret_cast<const uint8_t*>(buffer) + frame.size, static_cast<int>(reply.have() - frame.size));
    // Must follow Unread, whose count is taken from the uncut length.
    reply.CutExtra();
  }
  size_t have = reply.have();
  if (reply.Whole() && frame.binary && buffer[0] == 1 &&
      link.ReadSome(reinterpret_cast<uint8_t*>(buffer) + have, 1, 10) == 1)
    have++;
  if (!frame.binary && have > 0 && exchange.report_traffic) ConsoleWriteLine(std::string(buffer, have));

  // Reached after a failed read too, so the pause also separates a time-out from whatever is sent
  // next.
  SleepMs(exchange.pause_ms);

  const int address = exchange.address;
  if (result < 0) {
    if (report) {
      // Refresh takes the gathered error bits, so this overrun is not reported again by a later
      // query. The general message below follows in either case.
      if (port.line_status && port.line_status->Refresh() == 0 && (port.line_status->errors & LINE_OVERRUN))
        ErrorMsg("Hardware overrun while reading response from instrument at address %d.", address);
      ErrorMsg("%s while reading response from instrument at address %d.", LinkErrorText(result).c_str(), address);
    } else {
      DebugMsg("%s while reading response from instrument at address %d.", LinkErrorText(result).c_str(), address);
    }
    return result;
  }

  if (!frame.binary)
    return CheckAsciiReply(buffer, have, 1, static_cast<uint8_t>(exchange.separator), stale,
                           "Serial ASCII stale layout detected");

  const unsigned length = frame.length_field;
  // The length comes from the reply itself, so both tests must come before it is used as an index
  // and for the checksum.
  if (reply.Malformed())
    return ErrorMsg("Malformed binary reply (length %u) from instrument at address %d.", length, address);
  if (reply.TooLong()) {
    // The part that did not fit is still arriving or queued; left there, it would be read as the
    // start of the next reply.
    port.FlushRx();
    return ErrorMsg("Binary reply of %u bytes from instrument at address %d is longer than the reply buffer.",
                    length, address);
  }
  if (buffer[0] == 1) {
    DebugMsg("Bin Checksum: n_chars %x, 0: %x last: %x", length, static_cast<uint8_t>(buffer[0]),
             static_cast<uint8_t>(buffer[length - 1]));
    if (CheckBlockSum(buffer, length) != 0) return -2;
  }
  if (BinaryStale(buffer, length)) {
    if (stale) *stale = true;
    DebugMsg("Serial Binary stale layout detected");
  }
  // A binary block that passes the checks ends here, stale or not; -2 above means its checksum
  // failed.
  return -3;
}
