// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <sys/resource.h>

// This process's CPU time (user and system) so far, in milliseconds.
inline double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
