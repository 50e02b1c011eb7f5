// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/transfer_job.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/clock.h"
#include "base/messages.h"
#include "links/link_errors.h"
#include "base/waits.h"

// Gives transfers a shared way to stop, wait and report. Pause and TransferOutcome both ask this
// method, so a set flag and an interrupted wait count alike as a cancel.
bool TransferJob::Cancelled() const { return cancel_.load(std::memory_order_relaxed) || WaitInterrupted(); }

bool TransferJob::Pause(int ms) const {
  // Short slices, so a cancel does not wait out a pause of several seconds.
  Deadline deadline(ms);
  for (;;) {
    if (Cancelled()) return false;
    int left = deadline.MsLeft();
    // Asked once more at the end, so a cancel during the last slice is not missed.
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

int TransferOutcome(const char* what, int result, const TransferJob& job, bool say_done) {
  // Success is tested before the cancel, so a transfer that finished just before the flag was set
  // still counts as done.
  if (result >= 0) {
    if (say_done) InfoMsg("%s done.", what);
    return result;
  }
  if (job.Cancelled()) {
    WarningMsg("%s cancelled.", what);
    return result;
  }
  // -1 and -2 get no reason text.
  const std::string reason = result < -2 ? LinkErrorText(result) : std::string();
  if (reason.empty())
    ErrorMsg("%s failed.", what);
  else
    ErrorMsg("%s failed: %s (%d).", what, reason.c_str(), result);
  return result;
}
