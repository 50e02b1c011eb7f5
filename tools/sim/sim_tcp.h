// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Instruments on TCP/IP: one listening port per instrument (commands end in CR, no address
// byte); a family instrument also listens on port + 8 for configuration restores and port + 9
// for firmware images. And the ESC 8832 logger: one port whose connections carry serial-framed
// commands that it routes by address to the instruments behind it.
#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_link.h"

namespace sim {

// A listening IPv4 socket; port 0 lets the kernel pick. The descriptor or -1 with *error.
int ListenOn(const std::string& host, uint16_t port, uint16_t* bound, std::string* error);

class NetEndpoint {
 public:
  NetEndpoint(LinkKind kind, std::vector<std::shared_ptr<Instrument>> instruments, FrameLog& log);
  ~NetEndpoint();
  // Listens (and, for a family instrument on TCP/IP, on port + 8 and + 9 too). 0 or -1 with error().
  int Open(const std::string& host, uint16_t port);
  void Start();
  void Stop();

  uint16_t port() const { return port_; }
  const std::string& host() const { return host_; }
  bool has_transfer_ports() const { return config_fd_ >= 0; }
  const std::string& error() const { return error_; }
  LinkKind kind() const { return kind_; }
  const std::vector<std::shared_ptr<Instrument>>& instruments() const { return instruments_; }
  int connections() const;

 private:
  enum class Role { kCommands, kConfig, kFirmware };
  struct Conn {
    int fd;
    Role role;
    std::string in;
    bool done = false;
  };
  void Run();
  void Accept(int listen_fd, Role role);
  bool Serve(Conn& c);  // false: close it
  bool Commands(Conn& c);
  bool Config(Conn& c);
  bool Firmware(Conn& c, bool closing);
  Instrument* Route(int address);

  LinkKind kind_;
  std::vector<std::shared_ptr<Instrument>> instruments_;
  FrameLog& log_;
  StopSignal stop_;
  std::thread thread_;
  int listen_fd_ = -1, config_fd_ = -1, firmware_fd_ = -1;
  uint16_t port_ = 0;
  std::string host_, error_;
  std::vector<Conn> conns_;
  std::atomic<int> open_conns_{0};
};

}  // namespace sim
