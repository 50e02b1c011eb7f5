// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"

#include "base/waits.h"

#include <ctime>
#include <limits>

// Reads ticks and deadlines from the steady clock, so setting the wall clock moves neither, while
// CTimeNow reads calendar time.
uint32_t GetTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(long ms) {
  if (ms > 0) PollOne(-1, 0, static_cast<int>(ms));
}

int Deadline::MsLeft() const {
  if (WaitInterrupted()) return 0;
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(at_ - Clock::now()).count();
  if (us <= 0) return 0;
  // Rounds up: 1 us left gives (1 + 999) / 1000 = 1 ms, where plain division would give 0.
  long long ms = (us + 999) / 1000;
  return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

std::string CTimeNow() {
  time_t now = time(nullptr);
  char buf[32];
  ctime_r(&now, buf);
  return buf;
}
