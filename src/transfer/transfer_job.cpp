#include "transfer/transfer_job.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "app/system.h"

bool TransferJob::Pause(int ms) const {
  // Short slices, so a cancel does not wait out a pause of several seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  for (;;) {
    if (Cancelled()) return false;
    int left = MsLeft(deadline);
    if (left <= 0) return true;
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
