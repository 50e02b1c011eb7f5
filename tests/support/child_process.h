// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Child processes a test starts end with the test, however it ends: a failed ASSERT returning
// early (the guards' destructors), or the test process itself killed or crashing (the kernel
// signals the child when its parent goes).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>

// In a forked child before exec: `signal` comes when the test process ends. `parent` is the
// test's pid taken before the fork (it may have ended in between).
inline void EndWithParent(pid_t parent, int signal = SIGKILL) {
  prctl(PR_SET_PDEATHSIG, signal);
  if (getppid() != parent) _exit(1);
}

// The same for a QProcess, set before start().
inline void EndWithTest(QProcess& process, int signal = SIGKILL) {
  const pid_t parent = getpid();
  process.setChildProcessModifier([parent, signal] { EndWithParent(parent, signal); });
}

// A forked child, killed and reaped when the guard goes unless the test reaped it first.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  pid_t pid() const { return pid_; }
  // Waits for its end: waitpid's result, with the status in `status`.
  pid_t Wait(int* status) {
    const pid_t r = waitpid(pid_, status, 0);
    if (r == pid_) pid_ = -1;
    return r;
  }

 private:
  pid_t pid_;
};
