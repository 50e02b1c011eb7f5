// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the serial-line tests: a pseudo-terminal pair standing in for a serial device, and a
// console that collects every message.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "test_support.h"
#include "settings/preferences.h"

// The test holds the master side; the program opens the slave by its path as COM n.
class PtyPair {
 public:
  explicit PtyPair(int com = 2) : com_(com) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      char name[128];
      if (ptsname_r(master, name, sizeof name) == 0) slave_path = name;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    setenv(Var().c_str(), slave_path.c_str(), 1);
  }
  ~PtyPair() {
    CloseMaster();
    unsetenv(Var().c_str());
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  bool ok() const { return master >= 0 && !slave_path.empty(); }

  void Send(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = write(master, bytes.data() + done, bytes.size() - done);
      if (r > 0) {
        done += static_cast<size_t>(r);
      } else {
        pollfd p{master, POLLOUT, 0};
        poll(&p, 1, 100);
      }
    }
  }

  // What the program sent, collected until `want` bytes arrived or `ms` passed.
  std::string Receive(int ms, size_t want = SIZE_MAX) const {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want) {
      long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[512];
      ssize_t r = read(master, buf, sizeof buf);
      if (r > 0) got.append(buf, static_cast<size_t>(r));
      else if (r == 0) break;
    }
    return got;
  }

  int master = -1;
  std::string slave_path;

 private:
  std::string Var() const { return "TAVOX_COM" + std::to_string(com_); }
  int com_;
};


inline long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}
