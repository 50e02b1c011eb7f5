// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_bus.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {
// Starts a private D-Bus session daemon for the test process and publishes its address. The
// constructor forks, the child prints the address into a pipe, and the parent reads up to the
// first line end and sets DBUS_SESSION_BUS_ADDRESS. If no daemon starts, the address stays empty
// and the variable is left alone. The destructor ends and reaps the child.
class BusDaemon {
 public:
  BusDaemon() {
    std::string program;
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
      if (std::filesystem::exists(std::string(dir) + "/dbus-daemon")) program = std::string(dir) + "/dbus-daemon";
    int out[2];
    if (program.empty() || pipe(out) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // The daemon ends with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      execl(program.c_str(), "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Without this the parent would hold a write end itself, and read would wait forever if the
    // child exits without printing.
    close(out[1]);
    if (pid_ < 0) {
      close(out[0]);
      return;
    }
    char line[512];
    size_t n = 0;
    while (n + 1 < sizeof line) {
      ssize_t got = read(out[0], line + n, 1);
      if (got <= 0 || line[n] == '\n') break;
      n++;
    }
    close(out[0]);
    address_.assign(line, n);
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~BusDaemon() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};
}  // namespace

const std::string& PrivateSessionBus() {
  // Created by the first call and kept until the process exits, so callers share one daemon.
  static BusDaemon daemon;
  return daemon.address();
}
