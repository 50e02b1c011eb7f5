// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

// This process's CPU time (user and system) so far, in milliseconds.
inline double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The calling thread's CPU time so far, in milliseconds.
inline double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The CPU time so far of this process's threads named `name` (Qt's pool threads are
// "Thread (pooled)"), in milliseconds; threads that ended are not counted.
inline double NamedThreadsCpuMs(const char* name) {
  double ms = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  const double tick_ms = 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    char comm[64] = {};
    if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
      if (!std::fgets(comm, sizeof comm, f)) comm[0] = 0;
      std::fclose(f);
    }
    comm[std::strcspn(comm, "\n")] = 0;
    if (std::strcmp(comm, name) != 0) continue;
    char stat[1024] = {};
    if (FILE* f = std::fopen((dir + "/stat").c_str(), "r")) {
      if (!std::fgets(stat, sizeof stat, f)) stat[0] = 0;
      std::fclose(f);
    }
    // Fields 14 and 15 (user and system ticks) follow the name in parentheses.
    const char* after = std::strrchr(stat, ')');
    unsigned long user = 0, system = 0;
    if (after && std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) == 2)
      ms += (user + system) * tick_ms;
  }
  closedir(tasks);
  return ms;
}
