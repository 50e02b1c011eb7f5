// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A network instrument played from a script, for the byte-exact cases: it answers commands on
// its port with fixed replies and records what arrives on its configuration port (+8) and
// firmware port (+9), where it can answer or drop the connection on cue.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"

class NetPeer {
 public:
  NetPeer() {
    for (int attempt = 0; attempt < 20 && port == 0; attempt++) {
      int a = Listen(0);
      if (a < 0) continue;
      sockaddr_in bound{};
      socklen_t len = sizeof bound;
      getsockname(a, reinterpret_cast<sockaddr*>(&bound), &len);
      uint16_t p = ntohs(bound.sin_port);
      int c = p <= 65526 ? Listen(static_cast<uint16_t>(p + 8)) : -1;
      int f = p <= 65526 ? Listen(static_cast<uint16_t>(p + 9)) : -1;
      if (c >= 0 && f >= 0) {
        listen_[0] = a, listen_[1] = c, listen_[2] = f;
        port = p;
      } else {
        for (int fd : {a, c, f})
          if (fd >= 0) close(fd);
      }
    }
    if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
  }
  ~NetPeer() { Stop(); }

  // Before Start: the raw reply to each command (without its CR), and the data ports' cues.
  std::map<std::string, std::string> replies;
  size_t drop_after[2] = {SIZE_MAX, SIZE_MAX};  // +8, +9: reset once this many bytes came
  std::string config_answer;                      // +8: sent once config_answer_after bytes came
  size_t config_answer_after = SIZE_MAX;

  void Start() { thread_ = std::thread([this] { Run(); }); }
  void Stop() {
    if (stop_[1] >= 0) {
      ssize_t r = write(stop_[1], "x", 1);
      (void)r;
    }
    if (thread_.joinable()) thread_.join();
    for (int& fd : listen_)
      if (fd >= 0) close(fd), fd = -1;
    for (Conn& c : conns_) close(c.fd);
    conns_.clear();
    for (int& fd : stop_)
      if (fd >= 0) close(fd), fd = -1;
  }

  // What came on port + offset (8 or 9), all connections joined.
  std::string Received(int offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_[offset == 8 ? 0 : 1];
  }
  // Waits until at least n bytes came on port + offset.
  std::string WaitReceived(int offset, size_t n, int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string got;
    while ((got = Received(offset)).size() < n && std::chrono::steady_clock::now() < until) SleepMs(5);
    return got;
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  int Connections(int offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_[offset == 0 ? 0 : offset == 8 ? 1 : 2];
  }
  // Waits until n connections on port + offset have ended: all they carried has come.
  bool WaitEnded(int offset, int n, int ms = 15000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ended_[offset == 0 ? 0 : offset == 8 ? 1 : 2] >= n) return true;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      SleepMs(5);
    }
  }

  uint16_t port = 0;
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

 private:
  struct Conn {
    int fd;
    int role;  // 0 commands, 1 configuration, 2 firmware
    std::string in;
    bool answered = false;
  };

  static int Listen(uint16_t p) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A small window, so a sender cannot hand the kernel a whole image before we react.
    int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(p);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
      if (fd >= 0) close(fd);
      return -1;
    }
    return fd;
  }

  static void Reset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }

  static void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (w <= 0) return;
      done += static_cast<size_t>(w);
    }
  }

  // false when the connection is to go.
  bool Serve(Conn& c) {
    char buffer[8192];
    ssize_t r = read(c.fd, buffer, sizeof buffer);
    if (r <= 0) return false;
    if (c.role == 0) {
      c.in.append(buffer, static_cast<size_t>(r));
      size_t end;
      while ((end = c.in.find('\r')) != std::string::npos) {
        std::string command = c.in.substr(0, end);
        c.in.erase(0, end + 1);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          commands_.push_back(command);
        }
        auto it = replies.find(command);
        if (it != replies.end()) WriteAll(c.fd, it->second);
      }
      return true;
    }
    const int k = c.role - 1;
    size_t total;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      data_[k].append(buffer, static_cast<size_t>(r));
      total = data_[k].size();
    }
    if (total >= drop_after[k]) {
      Reset(c.fd);
      return false;
    }
    if (k == 0 && !c.answered && total >= config_answer_after) {
      WriteAll(c.fd, config_answer);
      c.answered = true;
    }
    return true;
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> p;
      p.push_back({stop_[0], POLLIN, 0});
      for (int fd : listen_) p.push_back({fd, POLLIN, 0});
      for (Conn& c : conns_) p.push_back({c.fd, POLLIN, 0});
      if (poll(p.data(), p.size(), -1) < 0) continue;
      if (p[0].revents) return;
      for (size_t i = conns_.size(); i-- > 0;) {
        if (!p[4 + i].revents) continue;
        if (!Serve(conns_[i])) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_[conns_[i].role]++;
          }
          close(conns_[i].fd);
          conns_.erase(conns_.begin() + static_cast<long>(i));
        }
      }
      for (int role = 0; role < 3; role++) {
        if (!p[1 + role].revents) continue;
        int fd = accept4(listen_[role], nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        conns_.push_back(Conn{fd, role, {}, false});
        std::lock_guard<std::mutex> lock(mutex_);
        accepted_[role]++;
      }
    }
  }

  int listen_[3] = {-1, -1, -1};
  int stop_[2] = {-1, -1};
  std::vector<Conn> conns_;
  std::thread thread_;
  std::mutex mutex_;
  std::string data_[2];
  std::vector<std::string> commands_;
  int accepted_[3] = {0, 0, 0};
  int ended_[3] = {0, 0, 0};
};
