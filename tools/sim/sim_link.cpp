// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sim {

namespace {
// Turns an instrument's reply into the bytes of one link and sends them over a descriptor, giving
// up early when the simulator stops. Answer leads: it takes the pending faults, asks the
// instrument, waits out the delay, lets FrameReply build and cut the bytes, and passes the pieces
// to WriteAll. The stop signal is a pipe that each wait polls, alone or beside the link's
// descriptor, so one Raise ends them all.
uint16_t Sum16(const std::string& bytes) {
  uint32_t sum = 0;
  for (unsigned char c : bytes) sum += c;
  return static_cast<uint16_t>(sum);
}
void PutLe16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
}  // namespace

std::vector<std::string> FrameReply(const Reply& reply, LinkKind link, char separator, bool checksums,
                                    const ReplyFaults& faults) {
  const std::string line_end = link == LinkKind::kTcp ? "\r\n" : "\r";
  std::string bytes;
  if (faults.garbage) {
    bytes = "#\x7F\xEE~\x1B[?garbage\xFE~" + line_end;
  } else if (reply.kind == Reply::Kind::kText) {
    bytes = reply.text;
    if (reply.stale || faults.stale) bytes += '*';
    if (checksums || faults.bad_checksum) {
      // The sum covers the text and the stale mark, so the mark has to be appended first;
      // separator, trailer and line end stay outside it.
      uint16_t sum = Sum16(bytes);
      if (faults.bad_checksum) sum ^= 0x5A5A;
      char trailer[16];
      snprintf(trailer, sizeof trailer, "%csum %04X", separator, sum);
      bytes += trailer;
    }
    bytes += line_end;
  } else if (reply.kind == Reply::Kind::kBinary) {
    std::string payload = reply.data;
    // The stale mark stands three places from the block's end.
    if (reply.stale || faults.stale) payload += std::string("*\0\0", 3);
    bytes += static_cast<char>(reply.type);
    if (link == LinkKind::kLogger) {
      // With a 10-byte payload the logger's length is 12 (payload and checksum), while the other
      // links write 13 (type byte, length field and payload), and the sum after a serial type 1
      // block is not counted.
      PutLe16(bytes, static_cast<unsigned>(payload.size() + 2));
      bytes += payload;
      PutLe16(bytes, Sum16(bytes) ^ (faults.bad_checksum ? 0x5A5A : 0));
    } else {
      PutLe16(bytes, static_cast<unsigned>(payload.size() + 3));
      bytes += payload;
      if (link == LinkKind::kSerial && reply.type == 1) PutLe16(bytes, Sum16(bytes) ^ (faults.bad_checksum ? 0x5A5A : 0));
    }
  }
  std::vector<std::string> pieces;
  const size_t n = faults.split > 1 ? static_cast<size_t>(faults.split) : 1;
  // Rounded up, so there are at most n pieces: 10 bytes in 4 give 3, 3, 3 and 1, but 5 bytes give
  // only 2, 2 and 1.
  const size_t size = (bytes.size() + n - 1) / n;
  for (size_t at = 0; at < bytes.size(); at += size ? size : 1) pieces.push_back(bytes.substr(at, size));
  return pieces;
}

StopSignal::StopSignal() {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

StopSignal::~StopSignal() {
  if (pipe_[0] >= 0) close(pipe_[0]);
  if (pipe_[1] >= 0) close(pipe_[1]);
}

void StopSignal::Raise() {
  if (pipe_[1] >= 0) {
    // The byte is not read back here, so the pipe stays readable and later waits return at once
    // too.
    ssize_t r = write(pipe_[1], "x", 1);
    (void)r;
  }
}

bool StopSignal::Raised() const { return Wait(0); }

bool StopSignal::Wait(int ms) const {
  pollfd p{pipe_[0], POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

bool WriteAll(int fd, const std::string& bytes, const StopSignal& stop) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a pseudo-terminal is no
    // socket and falls through to write().
    ssize_t r = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (r < 0 && errno == ENOTSOCK) r = write(fd, bytes.data() + done, bytes.size() - done);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p[2] = {{fd, POLLOUT, 0}, {stop.fd(), POLLIN, 0}};
    if (poll(p, 2, 10000) <= 0 || p[1].revents) return false;
  }
  return true;
}

bool ReadExact(int fd, std::string& out, size_t n, int timeout_ms, const StopSignal& stop) {
  // n is the total length of out, counting bytes it already held. The time-out starts anew with
  // each wait, and bytes read before a failure stay in out.
  while (out.size() < n) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
    if (poll(p, 2, timeout_ms) <= 0 || p[1].revents) return false;
    char buffer[4096];
    size_t want = std::min(sizeof buffer, n - out.size());
    ssize_t r = read(fd, buffer, want);
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    out.append(buffer, static_cast<size_t>(r));
  }
  return true;
}

Outcome Answer(Instrument& inst, const std::string& command, LinkKind link, int fd, FrameLog& log,
               const std::string& where, const StopSignal& stop, Reply* reply_out) {
  // Taken before Handle, so a silenced or dropped command never reaches the instrument and
  // reply_out stays untouched.
  ReplyFaults faults = inst.TakeReplyFaults();
  if (faults.silent) return Outcome::kSilent;
  if (faults.drop) return Outcome::kDrop;
  Reply reply = inst.Handle(command);
  if (reply_out) *reply_out = reply;
  if (reply.kind == Reply::Kind::kNone) return Outcome::kSilent;
  // The instruments need a moment before they answer; faults may add more.
  if (stop.Wait(faults.delay_ms)) return Outcome::kSilent;
  std::vector<std::string> pieces = FrameReply(reply, link, inst.separator, inst.checksums, faults);
  for (size_t i = 0; i < pieces.size(); i++) {
    if (i > 0 && stop.Wait(faults.split_gap_ms)) return Outcome::kSilent;
    log.Log(where, false, pieces[i]);
    if (!WriteAll(fd, pieces[i], stop)) return Outcome::kDrop;
  }
  return Outcome::kAnswered;
}

}  // namespace sim
