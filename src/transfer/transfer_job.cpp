// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/transfer_job.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/clock.h"
#include "base/waits.h"

bool TransferJob::Cancelled() const { return cancel_.load(std::memory_order_relaxed) || WaitInterrupted(); }

bool TransferJob::Pause(int ms) const {
  // Short slices, so a cancel does not wait out a pause of several seconds.
  Deadline deadline(ms);
  for (;;) {
    if (Cancelled()) return false;
    int left = deadline.MsLeft();
    if (left <= 0) return !Cancelled();
    SleepMs(std::min(left, 50));
  }
}

std::string TransferText(const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}
