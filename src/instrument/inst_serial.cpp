/*
 * Reads one reply from the serial line the_port into the caller's buffer, which must hold
 * kReplySize bytes, and checks it. The first byte decides the path: a binary type is followed by a
 * length field and a counted block, anything else is text up to the terminator. The quiet time
 * follows either path before the result is judged. Text is passed to CheckAsciiReply; a complete
 * binary block gives -3, a wrong checksum -2, and link errors keep their negative codes. Both
 * kinds of reply can set stale_layout.
 */
#include <cstring>

#include "base/clock.h"
#include "base/messages.h"
#include "instrument/inst.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/serial.h"
#include "links/sock_manager.h"

namespace {
// Up to n bytes within timeout_ms: the count read (n unless the time ran out).
int ReadUpTo(vekPort& port, char* buffer, int n, long timeout_ms) {
  if (n <= 0 || !port.Link()) return 0;
  int got = port.Link()->Read(reinterpret_cast<uint8_t*>(buffer), n, timeout_ms);
  // A read error counts as nothing read, so callers only compare the count with what they wanted.
  return got < 0 ? 0 : got;
}
}  // namespace

int vekInst::DoReadResponse(bool report, char* buffer) {
  if (!the_port || !the_port->link_open) {
    if (report)
      ErrorMsg("Attempt to get response from uninitialized instrument (serial) %p.", static_cast<void*>(this));
    else
      DebugMsg("Attempt to get response from uninitialized instrument (serial) %p.", static_cast<void*>(this));
    buffer[0] = '\0';
    return -1;
  }
  vekPort& port = *the_port;
  memset(buffer, 0, kReplySize);
  DebugMsg("timeout = %d", static_cast<int>(timeout));

  int result = port.GetString(buffer, 1, -1, timeout);
  const bool binary = result >= 0 && IsBinaryType(static_cast<uint8_t>(buffer[0]));
  unsigned length = 0;  // of a binary block
  bool malformed = false, cut = false;
  if (result >= 0 && binary) {
    uint8_t field[2] = {0, 0};
    if (port.ReadRequiredLength(field, 2, timeout) != 2) {
      result = GCPP_TIMEOUT;
    } else {
      // The length bytes go back behind the type byte because BinaryLengthField and the checksum
      // both work on the block from its start.
      buffer[1] = static_cast<char>(field[0]);
      buffer[2] = static_cast<char>(field[1]);
      length = BinaryLengthField(buffer);
      DebugMsg("Expecting %u characters (%u) (%u)", length, field[0], field[1]);
      // Room for the block, its checksum and one more byte, and the zero that ends the buffer.
      const unsigned room = kReplySize - 1 - 3 - 3;
      // The length counts the three header bytes already read: 100 leaves 97 to come. A smaller
      // value than 3 would wrap the unsigned subtraction.
      malformed = length < 3;
      unsigned payload = malformed ? 0 : length - 3;
      cut = payload > room;
      int want = static_cast<int>(cut ? room : payload);
      // A block that cannot be kept whole is refused: no reason to wait for all of it.
      long wait = length > 1000 && !cut ? static_cast<long>(timeout) + length : timeout;
      // Long blocks get one more millisecond per byte: 4000 bytes with a timeout of 2000 may take
      // 6000 ms.
      int got = ReadUpTo(port, buffer + 3, want, wait);
      if (got < want) DebugMsg("Read short data %d, exp %d", got, want);
      if (!cut && !malformed && buffer[0] == 1) {
        // Records are followed by their checksum and perhaps one more byte.
        if (ReadUpTo(port, buffer + length, 2, timeout) != 2) result = GCPP_TIMEOUT;
        // The extra byte is optional, so it gets only 10 ms and its absence is no error; reading
        // it keeps it out of the next reply.
        ReadUpTo(port, buffer + length + 2, 1, 10);
      }
    }
  } else if (result >= 0 && static_cast<uint8_t>(buffer[0]) != static_cast<uint8_t>(terminator)) {
    // Reads behind the first byte, already in place, and leaves room for the closing zero; the
    // count below adds that byte back.
    int got = port.GetString(buffer + 1, kReplySize - 2, static_cast<uint8_t>(terminator), timeout);
    result = got < 0 ? got : got + 1;
  }

  // Comes before the error returns, so the instrument gets its quiet time after a failed read too.
  SleepMs(pause_ms);

  if (result < 0) {
    if (report) {
      if (port.line_status && port.line_status->Refresh() == 0 && (port.line_status->errors & LINE_OVERRUN))
        ErrorMsg("Hardware overrun while reading response from instrument %p.", static_cast<void*>(this));
      ErrorMsg("%s while reading response from instrument at address %d.", LinkErrorText(result), address);
    }
    else
      DebugMsg("%s while reading response from instrument at address %d.", LinkErrorText(result), address);
    return result;
  }

  if (!binary)
    return CheckAsciiReply(buffer, static_cast<size_t>(result), 1, static_cast<uint8_t>(separator), &stale_layout,
                           "Serial ASCII stale layout detected");

  if (malformed)
    return ErrorMsg("Malformed binary reply (length %u) from instrument at address %d.", length, address);
  if (cut) {
    // Throws away the unread rest of the block, which would otherwise be taken for the start of
    // the next reply.
    port.FlushRx();
    return ErrorMsg("Binary reply of %u bytes from instrument at address %d is longer than the reply buffer.",
                    length, address);
  }
  if (buffer[0] == 1) {
    DebugMsg("Bin Checksum: n_chars %x, 0: %x last: %x", length, static_cast<uint8_t>(buffer[0]),
             static_cast<uint8_t>(buffer[length - 1]));
    // The sum covers the whole block, header included; the two checksum bytes lie just behind it,
    // low byte first: 0x34, 0x12 is 0x1234.
    uint16_t computed = ByteSum16(buffer, length);
    DebugMsg("computed checksum: 0x%X", computed);
    unsigned received = static_cast<uint8_t>(buffer[length]) | static_cast<uint8_t>(buffer[length + 1]) << 8;
    if (computed != received) {
      ErrorMsg("Checksum error in message: expected 0x%04X, got 0x%04X", computed, received);
      return -2;
    }
    DebugMsg("Checksum okay");
  }
  // A stale layout does not fail the reply; the flag is only raised here, and the block is still
  // returned as good.
  if (BinaryStale(buffer, length)) {
    stale_layout = true;
    DebugMsg("Serial Binary stale layout detected");
  }
  return -3;
}
