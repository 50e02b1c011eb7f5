// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/end_signals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace {
// The handler writes to [0] and the notifier reads from [1]; -1 also means that nothing is set up
// yet.
int wake_fds[2] = {-1, -1};

// All a signal handler may do: write the signal's number for the window thread to read.
void Heard(int signal_number) {
  // The signal may land between a failed call and its errno check, and write can change errno.
  const int saved = errno;
  const unsigned char n = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t w = write(wake_fds[0], &n, 1);
  errno = saved;
}
}  // namespace

void WatchEndSignals(std::function<void(const char* name)> on_end) {
  if (wake_fds[0] >= 0) return;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wake_fds) != 0) return;
  auto* notifier = new QSocketNotifier(wake_fds[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [notifier, on_end = std::move(on_end)] {
    unsigned char n = 0;
    if (read(wake_fds[1], &n, 1) != 1) return;
    // Switched off before the callback, so on_end is not entered again if it runs an event loop
    // itself.
    notifier->setEnabled(false);
    on_end(n == SIGTERM ? "SIGTERM" : n == SIGHUP ? "SIGHUP" : "SIGINT");
  });
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = Heard;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores a signal's default action once it is caught; SA_RESTART lets interrupted
  // system calls resume where they can.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaction(s, &action, nullptr);
}
