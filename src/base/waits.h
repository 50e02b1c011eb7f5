// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>

// Every wait of a link's thread (replies, pauses, carrier checks) can be cut short when the
// link is stopped, so that the program ends at once even while an instrument stays silent.
// Once the calling thread's interrupt is raised its waits return as if their time had run out.
class WaitInterrupt {
 public:
  WaitInterrupt();
  ~WaitInterrupt();
  WaitInterrupt(const WaitInterrupt&) = delete;
  WaitInterrupt& operator=(const WaitInterrupt&) = delete;

  void Raise();  // from any thread
  void Lower();  // the waits that follow count again
  bool Raised() const { return raised_.load(); }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> raised_{false};
};

// The interrupt that the calling thread's waits watch (null: none).
void SetThreadInterrupt(WaitInterrupt* interrupt);
bool WaitInterrupted();

// poll() on one descriptor (a negative one only sleeps) that also returns when the thread's
// interrupt is raised. >0 ready (revents in `revents`), 0 time-out or interrupted, -1 error.
int PollOne(int fd, short events, int timeout_ms, short* revents = nullptr);
