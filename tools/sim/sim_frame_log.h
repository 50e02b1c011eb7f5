// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log of every frame received and every reply sent, raw bytes with a timestamp.
#include <cstdio>
#include <mutex>
#include <string>

namespace sim {

class FrameLog {
 public:
  ~FrameLog();
  // Appends to the file; false (with errno set) when it cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // One line: time, where (the link and instrument), direction and the bytes, unprintable
  // ones as \xNN.
  void Log(const std::string& where, bool received, const std::string& bytes);
  // The bytes as the log shows them.
  static std::string Escape(const std::string& bytes);

 private:
  std::mutex mutex_;
  FILE* file_ = nullptr;
};

}  // namespace sim
