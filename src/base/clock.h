// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// Time as the program measures it: a tick count, sleeps and deadlines.

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
uint32_t GetTickCount();

// Sleeps the calling thread without using the processor; ends early when the thread's waits
// are interrupted.
void SleepMs(long ms);

// A point in time that a wait must not pass. Every wait keeps one, so a chattering peer cannot
// extend it.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  // `ms` from now; zero or less has already passed.
  explicit Deadline(long ms) : at_(Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0)) {}
  // Milliseconds left, rounded up so that time left never reads as none; 0 once passed or
  // once the thread's waits are interrupted.
  int MsLeft() const;
  bool Passed() const { return MsLeft() == 0; }

 private:
  Clock::time_point at_;
};

// Local time in the C library's ctime form, ending in a line feed.
std::string CTimeNow();
