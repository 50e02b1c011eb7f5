// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "links/serial_kit.h"

// The port's link: the serial layer's link with a time-limited string reader, and a report when
// the line goes away.
class vekSerial : public SerialLink {
 public:
  explicit vekSerial(SerialDevice& device);

  // Reads up to count bytes into buffer (which holds count + 1), stopping after a byte equal to
  // terminator (-1 means 0xFF). One deadline for the whole call; on time-out the bytes read so far
  // stay in the buffer. Count, or GCPP_TIMEOUT, or a code when the line is gone.
  int DoGetString(char* buffer, int count, int terminator, long timeout_ms);

 protected:
  void OnLineLost(int code) override;
};
