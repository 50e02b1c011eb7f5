// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/line_status.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>

#include "base/clock.h"
#include "links/link_errors.h"

namespace {
// Reads and drives the modem-control lines of an open port, either through the device's ioctls or
// through a simulated state shared with a peer. MakeModemLines chooses: an installed factory wins,
// otherwise the device lines are used. The factory is one global, so changing it affects later
// calls, while objects already made keep their kind.
ModemLinesFactory lines_factory;

class DeviceLines : public ModemLines {
 public:
  // The first snapshot makes errors from before this object count as old; without it TakeErrors
  // reports none.
  explicit DeviceLines(int fd) : fd_(fd) { have_counts_ = ioctl(fd_, TIOCGICOUNT, &counts_) == 0; }

  int Get(unsigned* lines) override {
    int bits = 0;
    // ENOTTY and EINVAL mean the descriptor has no such lines, which callers can tell from a
    // failed call.
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return errno == ENOTTY || errno == EINVAL ? GCPP_NOT_SUPPORTED : GCPP_SYSTEM_CALL;
    unsigned out = 0;
    if (bits & TIOCM_DTR) out |= kDtr;
    if (bits & TIOCM_RTS) out |= kRts;
    if (bits & TIOCM_CTS) out |= kCts;
    if (bits & TIOCM_DSR) out |= kDsr;
    if (bits & TIOCM_CD) out |= kCd;
    if (bits & TIOCM_RI) out |= kRi;
    *lines = out;
    return 0;
  }

  int Set(Line line, bool on) override {
    int bit = line == kDtr ? TIOCM_DTR : line == kRts ? TIOCM_RTS : 0;
    if (bit == 0) return GCPP_READ_ONLY_LINE;
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
      return errno == ENOTTY || errno == EINVAL ? GCPP_NOT_SUPPORTED : GCPP_SYSTEM_CALL;
    return 0;
  }

  int Break(int ms) override {
    if (ioctl(fd_, TIOCSBRK) != 0) return GCPP_BREAK_FAILED;
    SleepMs(ms);
    return ioctl(fd_, TIOCCBRK) == 0 ? 0 : GCPP_BREAK_FAILED;
  }

  // Tells which kinds of error happened since the last snapshot, not how many: a parity count
  // going from 3 to 5 gives LINE_PARITY once, and the next call at 5 gives 0.
  unsigned TakeErrors() override {
    if (!have_counts_) return 0;
    serial_icounter_struct now{};
    if (ioctl(fd_, TIOCGICOUNT, &now) != 0) return 0;
    unsigned bits = 0;
    if (now.parity != counts_.parity) bits |= LINE_PARITY;
    if (now.frame != counts_.frame) bits |= LINE_FRAMING;
    if (now.buf_overrun != counts_.buf_overrun) bits |= LINE_RX_OVERFLOW;
    if (now.overrun != counts_.overrun) bits |= LINE_OVERRUN;
    if (now.brk != counts_.brk) bits |= LINE_BREAK;
    counts_ = now;
    return bits;
  }

 private:
  int fd_;
  bool have_counts_ = false;
  serial_icounter_struct counts_{};
};
}  // namespace

std::unique_ptr<ModemLines> MakeDeviceLines(int fd) { return std::make_unique<DeviceLines>(fd); }

void SetModemLinesFactory(ModemLinesFactory factory) { lines_factory = std::move(factory); }

std::unique_ptr<ModemLines> MakeModemLines(int fd, const std::string& path) {
  return lines_factory ? lines_factory(fd, path) : MakeDeviceLines(fd);
}

int SimulatedLines::Get(unsigned* lines) {
  unsigned out = 0;
  if (state_->dtr) out |= kDtr;
  if (state_->rts) out |= kRts;
  if (state_->cts) out |= kCts;
  if (state_->dsr) out |= kDsr;
  if (state_->cd) out |= kCd;
  if (state_->ri) out |= kRi;
  *lines = out;
  return 0;
}

int SimulatedLines::Set(Line line, bool on) {
  if (line == kDtr) {
    // The old state has to be read before the store below, so that only a change from 1 to 0
    // counts.
    if (state_->dtr && !on) state_->dtr_drops++;
    state_->dtr = on;
  } else if (line == kRts) {
    state_->rts = on;
  } else {
    return GCPP_READ_ONLY_LINE;
  }
  return 0;
}

int SimulatedLines::Break(int ms) {
  state_->breaks++;
  SleepMs(ms);
  return 0;
}

// Reading and clearing in one step keeps a bit that the peer sets meanwhile for the next call.
unsigned SimulatedLines::TakeErrors() { return state_->errors.exchange(0); }

SimulatedLinesScope::SimulatedLinesScope(std::shared_ptr<SimulatedLineState> state) {
  // The captured pointer keeps the state alive while the factory is installed.
  SetModemLinesFactory([state](int, const std::string&) { return std::make_unique<SimulatedLines>(state); });
}
SimulatedLinesScope::~SimulatedLinesScope() { SetModemLinesFactory(nullptr); }
