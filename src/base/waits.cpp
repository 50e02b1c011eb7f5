// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/waits.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/clock.h"

namespace {
// Each thread sees only the interrupt it set for itself. The pointer is not owned, so it must be
// reset before the interrupt is destroyed.
thread_local WaitInterrupt* thread_interrupt = nullptr;
}

// Non-blocking, so that Lower returns at once when nothing was raised.
WaitInterrupt::WaitInterrupt() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaitInterrupt::~WaitInterrupt() {
  if (fd_ >= 0) close(fd_);
}

void WaitInterrupt::Lower() {
  uint64_t count = 0;
  // One read empties the whole counter, however many times Raise was called.
  if (fd_ >= 0) [[maybe_unused]] auto n = read(fd_, &count, sizeof count);
  raised_ = false;
}

void WaitInterrupt::Raise() {
  // Set before the descriptor is signalled, so a thread woken by it already finds Raised() true.
  raised_ = true;
  uint64_t one = 1;
  if (fd_ >= 0) [[maybe_unused]] auto n = write(fd_, &one, sizeof one);
}

void SetThreadInterrupt(WaitInterrupt* interrupt) { thread_interrupt = interrupt; }

bool WaitInterrupted() { return thread_interrupt && thread_interrupt->Raised(); }

int PollOne(int fd, short events, int timeout_ms, short* revents) {
  if (revents) *revents = 0;
  if (WaitInterrupted()) return 0;
  Deadline until(timeout_ms);
  // poll() skips negative descriptors, so a missing interrupt or a pure sleep needs no separate
  // case.
  pollfd p[2] = {{fd, events, 0}, {thread_interrupt ? thread_interrupt->fd() : -1, POLLIN, 0}};
  for (;;) {
    int ready = poll(p, 2, timeout_ms < 0 ? -1 : until.MsLeft());
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    // The interrupt wins even when the descriptor is ready too; its events are then not reported.
    if (p[1].revents) return 0;
    if (revents) *revents = p[0].revents;
    return ready;
  }
}
