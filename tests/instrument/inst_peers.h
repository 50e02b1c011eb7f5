// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "test_support.h"
// Stand-ins for an instrument at the far end of a link: a pseudo-terminal for the serial line
// and loopback sockets for TCP/IP and the ESC 8832 logger. Each answers every command it receives
// with the next scripted reply, from its own thread, while the program waits for the reply.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/console_store.h"
#include "instrument/inst.h"
#include "links/tcpip.h"
#include "settings/preferences.h"

// One scripted reply: its pieces go out with a pause between them.
struct PeerReply {
  std::vector<std::string> pieces;
  int gap_ms = 0;
  PeerReply(std::string whole = {}) : pieces{std::move(whole)} {}  // NOLINT: a plain reply
  PeerReply(const char* whole) : pieces{whole} {}                    // NOLINT
  PeerReply(std::vector<std::string> parts, int gap) : pieces(std::move(parts)), gap_ms(gap) {}
};

class ScriptedPeer {
 public:
  ScriptedPeer() = default;
  ~ScriptedPeer() { Stop(); }

  // Commands end at `delimiter`; replies are taken in order (none left: silence).
  void Start(int fd, char delimiter, std::vector<PeerReply> replies) {
    fd_ = fd;
    delimiter_ = delimiter;
    replies_.assign(replies.begin(), replies.end());
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }
  // Every byte received, as it came.
  std::string Raw() {
    std::lock_guard<std::mutex> lock(mutex_);
    return raw_;
  }
  // Replies sent whole, their last piece included.
  int RepliesSent() const { return replies_sent_.load(); }

  static void SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (r < 0 && errno == ENOTSOCK) r = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (r > 0) {
        done += static_cast<size_t>(r);
      } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 50);
      }
    }
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t r = ::read(fd_, buf, sizeof buf);
      if (r <= 0) {
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (r < 0 && errno == EIO) {  // pty slave not open (yet / any more)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        return;
      }
      pending.append(buf, static_cast<size_t>(r));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        raw_.append(buf, static_cast<size_t>(r));
      }
      // The LF that follows a serial command may come in a read of its own.
      if (delimiter_ != '\n' && !pending.empty() && pending[0] == '\n') pending.erase(0, 1);
      size_t end;
      while ((end = pending.find(delimiter_)) != std::string::npos) {
        size_t take = end + 1;
        // The serial line ends each command with the terminator and LF.
        if (take < pending.size() && pending[take] == '\n' && delimiter_ != '\n') take++;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          commands_.push_back(pending.substr(0, take));
        }
        pending.erase(0, take);
        if (replies_.empty()) continue;
        PeerReply reply = replies_.front();
        replies_.pop_front();
        for (size_t i = 0; i < reply.pieces.size(); i++) {
          if (i > 0 && reply.gap_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.gap_ms));
          SendAll(fd_, reply.pieces[i]);
        }
        replies_sent_++;
      }
    }
  }

  int fd_ = -1;
  char delimiter_ = '\r';
  std::deque<PeerReply> replies_;
  std::vector<std::string> commands_;
  std::string raw_;
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  std::atomic<int> replies_sent_{0};
  std::thread thread_;
};

// A listening socket on 127.0.0.1 with a port the kernel picked; the first connection gets the
// scripted peer.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(char delimiter = '\r') : delimiter_(delimiter) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_fd_, 4);
    socklen_t len = sizeof a;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackPeer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    peer_.Stop();
    if (conn_fd_ >= 0) close(conn_fd_);
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  uint16_t port() const { return port_; }

  void Serve(std::vector<PeerReply> replies) {
    acceptor_ = std::thread([this, replies = std::move(replies)]() mutable {
      while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        conn_fd_ = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn_fd_ >= 0) {
          peer_.Start(conn_fd_, delimiter_, std::move(replies));
          return;
        }
      }
    });
  }
  std::vector<std::string> Commands() { return peer_.Commands(); }
  std::string Raw() { return peer_.Raw(); }
  int RepliesSent() const { return peer_.RepliesSent(); }
  // Drops the connection (the instrument went away).
  void Hangup() {
    if (acceptor_.joinable()) acceptor_.join();
    peer_.Stop();
    if (conn_fd_ >= 0) shutdown(conn_fd_, SHUT_RDWR);
  }

 private:
  char delimiter_;
  int listen_fd_ = -1;
  int conn_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  ScriptedPeer peer_;
};

// A listening socket on 127.0.0.1 that accepts nothing: tells whether anyone connected.
class QuietListener {
 public:
  QuietListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~QuietListener() { close(fd_); }
  uint16_t port() const { return port_; }
  bool Connected() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 100) > 0;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A pseudo-terminal whose slave the program opens as COM n (through TAVOX_COM<n>).
class PtyLine {
 public:
  explicit PtyLine(int com) : var_("TAVOX_COM" + std::to_string(com)) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    char name[128] = "";
    ptsname_r(master, name, sizeof name);
    slave_path = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    setenv(var_.c_str(), slave_path.c_str(), 1);
  }
  ~PtyLine() {
    peer.Stop();
    close(master);
    unsetenv(var_.c_str());
  }
  void Serve(std::vector<PeerReply> replies, char delimiter = '\r') { peer.Start(master, delimiter, std::move(replies)); }

  int master = -1;
  std::string slave_path;
  ScriptedPeer peer;

 private:
  std::string var_;
};

// Collects every message while it lives.
using MessageCapture = ConsoleCapture;

// Appends the checksum trailer an instrument puts on an ASCII reply (before the line end).
inline std::string WithChecksum(const std::string& text, char separator = '\n') {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  char trailer[16];
  snprintf(trailer, sizeof trailer, "%csum %04X", separator, sum & 0xFFFF);
  return text + trailer;
}

// A binary block: type, little-endian length of the whole block, payload.
inline std::string BinaryBlock(int type, const std::string& payload) {
  size_t length = payload.size() + 3;
  std::string block;
  block += static_cast<char>(type);
  block += static_cast<char>(length & 0xFF);
  block += static_cast<char>(length >> 8 & 0xFF);
  return block + payload;
}

// Little-endian 16-bit sum of the bytes.
inline std::string Sum16(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum += c;
  std::string le;
  le += static_cast<char>(sum & 0xFF);
  le += static_cast<char>(sum >> 8 & 0xFF);
  return le;
}

// A TCP/IP instrument (made as the preferences say, TCP/IP switched on) that talks to a peer on
// this machine's `port` with short pauses and waits; nullptr when the address was refused.
inline std::unique_ptr<vekInst> TcpInstAtPeer(uint16_t peer_port) {
  prefs.tcpip_enable = 1;
  auto inst = std::make_unique<vekInst>();
  inst->address = -1;
  inst->pause_ms = 1;
  inst->tcp->pause_ms = 1;
  inst->tcp->reply_wait_ms = 400;
  inst->tcp->completion_ms = 400;
  std::string host;
  const uint16_t port = inst->tcp->SplitPort("127.0.0.1:" + std::to_string(peer_port), &host);
  if (inst->tcp->SetAddress(host, port) != 0) return nullptr;
  return inst;
}
