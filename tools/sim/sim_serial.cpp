// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_serial.h"

#include "sim_xmodem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
speed_t Speed(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

void Raw(int fd, long baud) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, Speed(baud));
  cfsetospeed(&tio, Speed(baud));
  tcsetattr(fd, TCSANOW, &tio);
}
}  // namespace

SerialLine::SerialLine(std::vector<std::shared_ptr<Instrument>> instruments, FrameLog& log)
    : instruments_(std::move(instruments)), log_(log) {}

SerialLine::~SerialLine() {
  Stop();
  if (keep_fd_ >= 0) close(keep_fd_);
  if (fd_ >= 0) close(fd_);
}

int SerialLine::Open(const std::string& device, long baud) {
  if (device.empty()) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = "";
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0 || ptsname_r(fd_, name, sizeof name) != 0) {
      error_ = std::string("cannot create a pseudo-terminal: ") + strerror(errno);
      return -1;
    }
    path_ = name;
    keep_fd_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (keep_fd_ >= 0) Raw(keep_fd_, baud);
  } else {
    path_ = device;
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || !isatty(fd_)) {
      error_ = "cannot open the serial device " + device + ": " + (fd_ < 0 ? strerror(errno) : "not a serial device");
      return -1;
    }
    Raw(fd_, baud);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return 0;
}

void SerialLine::Start() { thread_ = std::thread([this] { Run(); }); }

void SerialLine::Stop() {
  stop_.Raise();
  if (thread_.joinable()) thread_.join();
}

Instrument* SerialLine::Route(int address) {
  for (auto& inst : instruments_)
    if (inst->address() == address) return inst.get();
  // A line with one instrument is a plain point-to-point line: it answers frames without address.
  if (address == 0 && instruments_.size() == 1) return instruments_[0].get();
  return nullptr;
}

void SerialLine::Run() {
  while (!stop_.Raised()) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    ssize_t r = read(fd_, buffer, sizeof buffer);
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (r <= 0) {
      // Nobody holds the other end (a device that went away): wait instead of spinning.
      if (stop_.Wait(200)) return;
      continue;
    }
    pending_.append(buffer, static_cast<size_t>(r));
    size_t end;
    while ((end = pending_.find('\r')) != std::string::npos) {
      std::string frame = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // The LF after each command; it may also come at the start of the next read.
      if (!pending_.empty() && pending_[0] == '\n') pending_.erase(0, 1);
      while (!frame.empty() && frame[0] == '\n') frame.erase(0, 1);
      Frame(frame);
    }
    if (pending_.size() > 4096) pending_.clear();  // noise without a line end
  }
}

void SerialLine::Frame(const std::string& frame) {
  // The program sets exclusive use on the pty when it opens it; while we hold the other end that
  // would outlive it and keep its next start out. Its advisory lock still guards the line.
  if (keep_fd_ >= 0) ioctl(keep_fd_, TIOCNXCL);
  int address = 0;
  std::string command = frame;
  if (!frame.empty() && static_cast<uint8_t>(frame[0]) & 0x80) {
    address = static_cast<uint8_t>(frame[0]) & 0x7F;
    command = frame.substr(1);
  }
  const std::string where = "serial " + path_ + " @" + std::to_string(address);
  log_.Log(where, true, frame + "\r");
  Instrument* inst = Route(address);
  if (!inst || command.empty()) return;
  Reply reply;
  if (Answer(*inst, command, LinkKind::kSerial, fd_, log_, where, stop_, &reply) != Outcome::kAnswered) return;
  if (reply.then == Reply::Then::kFirmwareSerial) FirmwareTransfer(*inst, where);
  if (reply.then == Reply::Then::kRestoreSerial) RestoreTransfer(*inst, where);
  pending_.clear();
}

void SerialLine::FirmwareTransfer(Instrument& inst, const std::string& where) {
  const std::string ack(1, '\x06');
  // The program clears its queues after the reply: the first ACK comes after that.
  if (stop_.Wait(400)) return;
  for (int round = 0; round < 5; round++) {
    log_.Log(where, false, ack);
    if (!WriteAll(fd_, ack, stop_)) return;
    std::string answer;
    bool acked = false;
    while (ReadExact(fd_, answer, 1, 10000, stop_)) {
      log_.Log(where, true, answer);
      if (answer[0] == '\x06') {
        acked = true;
        break;
      }
      answer.clear();  // the LF of the command, or noise
    }
    if (!acked) return;
    log_.Log(where, false, ack);
    if (!WriteAll(fd_, ack, stop_)) return;
    // Then the 28-byte header, its CRC over the first 26 bytes, high byte first.
    std::string header;
    if (!ReadExact(fd_, header, 28, 10000, stop_)) return;
    log_.Log(where, true, header);
    const uint16_t crc = static_cast<uint16_t>(static_cast<uint8_t>(header[26]) << 8 | static_cast<uint8_t>(header[27]));
    bool ok = header.compare(0, 13, "Program Flash") == 0 && Crc16(header, 0, 26) == crc;
    std::string image;
    if (XmodemReceive(fd_, image, stop_) != 0) ok = false;
    log_.Log(where, true, "[" + std::to_string(image.size()) + " bytes of firmware by XMODEM]");
    const uint32_t size = static_cast<uint32_t>(static_cast<uint8_t>(header[20])) << 24 |
                          static_cast<uint32_t>(static_cast<uint8_t>(header[21])) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(header[22])) << 8 | static_cast<uint8_t>(header[23]);
    if (image.size() < size) ok = false;
    else image.resize(size);
    inst.StoreFirmware(header, image, ok);
    return;
  }
}

void SerialLine::RestoreTransfer(Instrument& inst, const std::string& where) {
  // The program waits six seconds before it sends: keep asking until it does.
  std::string block;
  if (XmodemReceive(fd_, block, stop_, 1000, 30) != 0) return;
  log_.Log(where, true, "[" + std::to_string(block.size()) + " bytes of configuration by XMODEM]");
  inst.RestoreConfig(block);
}

}  // namespace sim
