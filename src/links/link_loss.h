// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <mutex>
#include <string>

// Whether a line has lost its device or its connection, for every thread: the line's own thread
// marks it, the windows on it look once a second, show "disconnected" instead of asking the
// instrument, and start one attempt at a time to open it again.
class LinkLoss {
 public:
  // The device or peer went away; true the first time (the one message is the caller's).
  bool MarkLost(const std::string& what);
  // Open again; true when it had been lost.
  bool MarkBack();
  bool Lost() const;
  std::string What() const;  // the device path or address that went away

  // One attempt at a time, and after each failed one a longer pause (2, 4, 8 … 60 s): true for
  // the caller that may try now, which calls EndAttempt after.
  bool ClaimAttempt();
  void EndAttempt(bool succeeded);

 private:
  mutable std::mutex mutex_;
  bool lost_ = false;
  bool attempting_ = false;
  std::string what_;
  int failures_ = 0;
  std::chrono::steady_clock::time_point next_attempt_{};
};

// The one serial line of the program.
LinkLoss& SerialLineLoss();

// Whether the serial device at `path` is there and opens (a by-id name is followed to its
// device); udev may create the node a moment before it may be opened.
bool SerialDeviceOpens(const std::string& path);
