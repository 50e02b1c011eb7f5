// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

// Serves instruments over TCP from one worker thread. Open must succeed before Start; after that
// the thread polls the stop signal, the listeners and the connections together, and Serve appends
// what it reads to the connection's own buffer. The role given at accept time decides whether that
// buffer is parsed as CR-ended commands, a configuration restore or a firmware image. A handler
// returns false to have its connection closed, and incomplete input just waits in the buffer for
// the next read.
int ListenOn(const std::string& host, uint16_t port, uint16_t* bound, std::string* error) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_INET;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
      *error = "cannot resolve the address " + host;
      return -1;
    }
    a.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // SO_REUSEADDR is set before bind, since it has no effect on a bind already made; it lets a
  // restarted listener take a port with old connections in TIME_WAIT.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) {
    *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  // With port 0 the number is known only after bind, so it is read back from the socket.
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *bound = ntohs(a.sin_port);
  return fd;
}

NetEndpoint::NetEndpoint(LinkKind kind, std::vector<std::shared_ptr<Instrument>> instruments, FrameLog& log)
    : kind_(kind), instruments_(std::move(instruments)), log_(log) {}

// Stop joins the worker first, so nothing else is using the connections and listeners when they
// are closed.
NetEndpoint::~NetEndpoint() {
  Stop();
  for (Conn& c : conns_) close(c.fd);
  for (int fd : {listen_fd_, config_fd_, firmware_fd_})
    if (fd >= 0) close(fd);
}

int NetEndpoint::Open(const std::string& host, uint16_t port) {
  host_ = host;
  // Transfer ports need exactly one instrument, which is why Config and Firmware can use
  // instruments_[0] unchecked.
  const bool family = kind_ == LinkKind::kTcp && instruments_.size() == 1 && instruments_[0]->family();
  // The transfer ports sit at fixed distances: a port the kernel picks must leave them free.
  for (int attempt = 0; attempt < (port == 0 ? 20 : 1); attempt++) {
    listen_fd_ = ListenOn(host, port, &port_, &error_);
    if (listen_fd_ < 0) return -1;
    if (!family) return 0;
    uint16_t p;
    // The sum is computed as int, so it can pass 65535 and be refused instead of wrapping: a base
    // port of 65530 would need 65538.
    config_fd_ = port_ + 8 <= 65535 ? ListenOn(host, static_cast<uint16_t>(port_ + 8), &p, &error_) : -1;
    firmware_fd_ = port_ + 9 <= 65535 ? ListenOn(host, static_cast<uint16_t>(port_ + 9), &p, &error_) : -1;
    if (config_fd_ >= 0 && firmware_fd_ >= 0) return 0;
    // All three are released and reset to -1 before the next try, so a failed attempt leaves no
    // port held and no stale descriptor for the destructor.
    for (int* fd : {&listen_fd_, &config_fd_, &firmware_fd_})
      if (*fd >= 0) close(*fd), *fd = -1;
  }
  return -1;
}

void NetEndpoint::Start() { thread_ = std::thread([this] { Run(); }); }

// Raising the signal wakes the poll in Run, which has no timeout. The joinable check allows a
// second call, or a call when Start never ran.
void NetEndpoint::Stop() {
  stop_.Raise();
  if (thread_.joinable()) thread_.join();
}

int NetEndpoint::connections() const { return open_conns_; }

// On TCP/IP the address is ignored. Behind the logger an exact match wins, and address 0, which
// also stands for a frame without an address byte, reaches an instrument only if it is alone.
Instrument* NetEndpoint::Route(int address) {
  if (kind_ == LinkKind::kTcp) return instruments_.empty() ? nullptr : instruments_[0].get();
  for (auto& inst : instruments_)
    if (inst->address() == address) return inst.get();
  if (address == 0 && instruments_.size() == 1) return instruments_[0].get();
  return nullptr;
}

void NetEndpoint::Accept(int listen_fd, Role role) {
  // The listener is non-blocking, so a client that vanished between poll and accept yields -1 here
  // instead of stalling the worker.
  int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  conns_.push_back(Conn{fd, role, {}, false});
}

void NetEndpoint::Run() {
  while (true) {
    std::vector<pollfd> p;
    p.push_back({stop_.fd(), POLLIN, 0});
    // The three listeners keep slots 1 to 3 even when unopened, because poll ignores negative
    // descriptors and reports no events for them. Connection i is therefore at 4 + i.
    for (int fd : {listen_fd_, config_fd_, firmware_fd_}) p.push_back({fd, static_cast<short>(fd >= 0 ? POLLIN : 0), 0});
    for (Conn& c : conns_) p.push_back({c.fd, POLLIN, 0});
    // Published before each wait as an atomic, so connections() can be called from other threads
    // without touching the vector.
    open_conns_ = static_cast<int>(conns_.size());
    if (poll(p.data(), p.size(), -1) < 0 && errno != EINTR) return;
    if (p[0].revents) return;
    // Connections first: accepting may move them in the vector.
    std::vector<size_t> gone;
    for (size_t i = 0; i < conns_.size(); i++) {
      if (!p[4 + i].revents) continue;
      if (!Serve(conns_[i])) gone.push_back(i);
    }
    // Erasing from the highest index down keeps the remaining indices valid.
    for (size_t k = gone.size(); k-- > 0;) {
      close(conns_[gone[k]].fd);
      conns_.erase(conns_.begin() + static_cast<long>(gone[k]));
    }
    if (p[1].revents) Accept(listen_fd_, Role::kCommands);
    if (p[2].revents) Accept(config_fd_, Role::kConfig);
    if (p[3].revents) Accept(firmware_fd_, Role::kFirmware);
  }
}

bool NetEndpoint::Serve(Conn& c) {
  char buffer[8192];
  ssize_t r = read(c.fd, buffer, sizeof buffer);
  if (r < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  // End of stream or a read error ends the connection; a firmware upload first gets the chance to
  // store what arrived.
  if (r <= 0) {
    if (c.role == Role::kFirmware) Firmware(c, true);
    return false;
  }
  c.in.append(buffer, static_cast<size_t>(r));
  switch (c.role) {
    case Role::kCommands: return Commands(c);
    case Role::kConfig: return Config(c);
    case Role::kFirmware: return Firmware(c, false);
  }
  return false;
}

bool NetEndpoint::Commands(Conn& c) {
  size_t end;
  // One read may hold several commands or part of one; the text after the last CR stays for the
  // next read.
  while ((end = c.in.find('\r')) != std::string::npos) {
    std::string frame = c.in.substr(0, end);
    c.in.erase(0, end + 1);
    while (!frame.empty() && frame[0] == '\n') frame.erase(0, 1);
    int address = 0;
    std::string command = frame;
    // The high bit marks an address byte and the low seven bits hold the address: 0x85 routes to
    // instrument 5.
    if (kind_ == LinkKind::kLogger && !frame.empty() && static_cast<uint8_t>(frame[0]) & 0x80) {
      address = static_cast<uint8_t>(frame[0]) & 0x7F;
      command = frame.substr(1);
    }
    const std::string where = (kind_ == LinkKind::kLogger ? "logger " : "tcp ") + host_ + ":" +
                              std::to_string(port_) + (kind_ == LinkKind::kLogger ? " @" + std::to_string(address) : "");
    log_.Log(where, true, frame + "\r");
    Instrument* inst = Route(address);
    if (!inst || command.empty()) continue;
    if (Answer(*inst, command, kind_, c.fd, log_, where, stop_) == Outcome::kDrop) return false;
  }
  // Limits what a peer that never sends CR can pile up between reads.
  if (c.in.size() > 4096) c.in.clear();
  return true;
}

// Configuration restore: a 32-bit little-endian size, then the backup file; the instrument
// answers with the size it took, 0 when the file does not parse.
bool NetEndpoint::Config(Conn& c) {
  // Once a restore is answered, further bytes close the connection.
  if (c.in.size() < 4 || c.done) return !c.done;
  uint32_t size = 0;
  // Bytes 2C 01 00 00 give 0x012C, a size of 300, so the restore runs once 304 bytes are in.
  for (int i = 0; i < 4; i++) size |= static_cast<uint32_t>(static_cast<uint8_t>(c.in[i])) << (8 * i);
  if (c.in.size() < 4 + static_cast<size_t>(size)) return true;
  const std::string where = "config " + host_ + ":" + std::to_string(port_ + 8);
  log_.Log(where, true, c.in.substr(0, 4 + size));
  const bool ok = instruments_[0]->RestoreConfig(c.in.substr(4, size));
  const uint32_t ack = ok ? size : 0;
  std::string bytes;
  for (int i = 0; i < 4; i++) bytes += static_cast<char>(ack >> (8 * i) & 0xFF);
  log_.Log(where, false, bytes);
  WriteAll(c.fd, bytes, stop_);
  c.done = true;
  return true;
}

// Firmware: the 28-byte header ("Program Flash", the size big-endian, zeros), then 4096-byte
// blocks; the image is kept when the last block has come or the program closes.
bool NetEndpoint::Firmware(Conn& c, bool closing) {
  if (c.done || c.in.size() < 28) {
    // A close before the header is complete still records the fragment, with an empty image and
    // marked as not ok.
    if (closing && !c.done && !c.in.empty()) instruments_[0]->StoreFirmware(c.in.substr(0, 28), "", false);
    return !c.done;
  }
  const uint32_t size = static_cast<uint32_t>(static_cast<uint8_t>(c.in[20])) << 24 |
                        static_cast<uint32_t>(static_cast<uint8_t>(c.in[21])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(c.in[22])) << 8 | static_cast<uint8_t>(c.in[23]);
  const size_t blocks = (size + 4095) / 4096;
  // Waits for whole blocks: a size of 5000 needs 2 blocks, so 28 + 8192 = 8220 bytes. The count is
  // capped at 1000 blocks.
  const size_t whole = 28 + std::min<size_t>(blocks, 1000) * 4096;
  if (c.in.size() < whole && !closing) return true;
  const std::string header = c.in.substr(0, 28);
  // The first nonzero byte after the name may come no earlier than offset 20, where the size
  // begins. Only the image itself must be complete, not the padding of its last block.
  const bool ok = header.compare(0, 13, "Program Flash") == 0 && header.find_first_not_of('\0', 13) >= 20 &&
                  c.in.size() >= 28 + static_cast<size_t>(size) && size > 0;
  log_.Log("firmware " + host_ + ":" + std::to_string(port_ + 9), true,
           header + "[" + std::to_string(c.in.size() - 28) + " bytes of image]");
  instruments_[0]->StoreFirmware(header, c.in.substr(28, size), ok);
  c.done = true;
  return !closing;
}

}  // namespace sim
