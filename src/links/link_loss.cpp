// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/link_loss.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

// Tracks under one mutex whether a line is lost and when it may be tried again. A caller that gets
// true from ClaimAttempt has to call EndAttempt, or later claims fail. Only MarkBack ends the
// loss; a successful EndAttempt does not.
bool LinkLoss::MarkLost(const std::string& what) {
  std::lock_guard lock(mutex_);
  if (lost_) return false;
  lost_ = true;
  what_ = what;
  failures_ = 0;
  next_attempt_ = {};
  return true;
}

bool LinkLoss::MarkBack() {
  std::lock_guard lock(mutex_);
  const bool was = lost_;
  lost_ = false;
  failures_ = 0;
  next_attempt_ = {};
  return was;
}

bool LinkLoss::Lost() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

std::string LinkLoss::What() const {
  std::lock_guard lock(mutex_);
  return what_;
}

bool LinkLoss::ClaimAttempt() {
  std::lock_guard lock(mutex_);
  if (!lost_ || attempting_ || std::chrono::steady_clock::now() < next_attempt_) return false;
  attempting_ = true;
  return true;
}

void LinkLoss::EndAttempt(bool succeeded) {
  std::lock_guard lock(mutex_);
  attempting_ = false;
  if (succeeded) return;
  failures_ = std::min(failures_ + 1, 6);
  // The first failure waits 1 << 1 = 2 s and the fifth 32 s; the sixth and later would be 64 and
  // are cut to 60.
  next_attempt_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::min(1 << failures_, 60));
}

LinkLoss& SerialLineLoss() {
  static LinkLoss loss;
  return loss;
}

bool SerialDeviceOpens(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
