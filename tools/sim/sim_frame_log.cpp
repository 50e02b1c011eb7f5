// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_frame_log.h"

#include <sys/time.h>

#include <ctime>

namespace sim {

// Appends frames to a text file, one line each, under a mutex that Open and Log share, so lines
// from several threads do not mix.
FrameLog::~FrameLog() {
  if (file_) fclose(file_);
}

bool FrameLog::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Opening again switches to the new file; if that fails, logging is off.
  if (file_) fclose(file_);
  file_ = fopen(path.c_str(), "a");
  return file_ != nullptr;
}

std::string FrameLog::Escape(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    // The backslash is escaped too, as \x5C, so an escape cannot be confused with the same
    // characters in a frame.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void FrameLog::Log(const std::string& where, bool received, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm t;
  localtime_r(&tv.tv_sec, &t);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t);
  fprintf(file_, "%s.%03ld %s %s %zu %s\n", stamp, static_cast<long>(tv.tv_usec / 1000), where.c_str(),
          received ? "<<" : ">>", bytes.size(), Escape(bytes).c_str());
  // Flushed per line, so the log can be followed live and survives a crash of the process.
  fflush(file_);
}

}  // namespace sim
