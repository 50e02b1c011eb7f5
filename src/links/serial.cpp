// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/serial.h"

#include <cstring>

#include "base/clock.h"
#include "base/messages.h"
#include "links/link_loss.h"

vekSerial::vekSerial(SerialDevice& device) : SerialLink(device) { DebugMsg("Entered vekSerial constructor"); }

int vekSerial::DoGetString(char* buffer, int count, int terminator, long timeout_ms) {
  Deadline deadline(timeout_ms);
  const uint8_t stop = static_cast<uint8_t>(terminator & 0xFF);
  int n = 0;
  while (n < count) {
    // What is waiting, in one read; bytes behind the terminator go back for the next reader.
    int got = ReadSome(reinterpret_cast<uint8_t*>(buffer) + n, count - n, deadline.MsLeft());
    if (got == 0) {
      buffer[n] = '\0';
      DebugMsg("DoGetString returning GCPP_TIMEOUT on character %d", n);
      return GCPP_TIMEOUT;
    }
    if (got < 0) {
      buffer[n] = '\0';
      return got;
    }
    const void* end = memchr(buffer + n, stop, static_cast<size_t>(got));
    if (end) {
      const int used = static_cast<int>(static_cast<const char*>(end) - buffer) + 1;
      Unread(reinterpret_cast<const uint8_t*>(buffer) + used, n + got - used);
      n = used;
      break;
    }
    n += got;
  }
  buffer[n] = '\0';
  return n;
}

void vekSerial::OnLineLost(int code) {
  // Said once for the line, not once for each link that finds it gone.
  if (SerialLineLoss().MarkLost(device().path()))
    ErrorMsg("%s: the serial line %s has closed or gone away. It opens again when it is back.",
             LinkErrorText(code).c_str(), device().path().c_str());
}
