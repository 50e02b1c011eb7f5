// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Formats one event and writes it to standard error under a lock, so that the lines of a round's
// threads do not mix.
void CollectLog(LogLevel level, const std::string& instrument, const char* fmt, ...) {
  static std::mutex mutex;
  static const bool journal = getenv("JOURNAL_STREAM") != nullptr;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  // A message beyond 1023 characters is cut, not overrun.
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(mutex);
  if (journal) fprintf(stderr, "<%d>", static_cast<int>(level));
  if (instrument.empty()) fprintf(stderr, "tavox-collect: %s\n", text);
  else fprintf(stderr, "tavox-collect: %s: %s\n", instrument.c_str(), text);
  fflush(stderr);
}
