// SPDX-License-Identifier: GPL-3.0-or-later
#include "links/serial_kit.h"

#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/clock.h"
#include "base/waits.h"

namespace {
using Clock = std::chrono::steady_clock;


// How long a write may make no progress (a peer holding CTS low, a stuck driver) before it fails.
constexpr long kWriteStallMs = 5000;

// Pairs a plain baud number with its termios constant. The speed_t constants need not equal the
// rate they stand for, so the number cannot simply be cast.
struct BaudSpeed {
  long baud;
  speed_t speed;
};

// Also the list of accepted rates: SetUp refuses a baud that is not here, such as 14400, with
// GCPP_BAD_BAUD.
constexpr BaudSpeed kBauds[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// getgrgid gives null for a group without an entry; the number then stands in for the name, which
// usermod in the error text can still be given.
std::string GroupName(gid_t gid) {
  if (const group* g = getgrgid(gid)) return g->gr_name;
  return std::to_string(gid);
}
}  // namespace

// A line opened without a path (tools, tests): COM n's override from the environment, else its
// usual device. The program always names the device its settings give.
std::string DefaultComPath(int com_port) {
  // COM3 looks at TAVOX_COM3 first and falls back to /dev/ttyS2, because the ttyS names count from
  // 0. A variable that is set but empty counts as unset.
  const std::string var = "TAVOX_COM" + std::to_string(com_port);
  if (const char* env = std::getenv(var.c_str()); env && *env) return env;
  return "/dev/ttyS" + std::to_string(com_port - 1);
}

// ---- SerialDevice ----

SerialDevice::~SerialDevice() { Close(); }

// fd_ and lines_ are filled in only after each check and the raw mode have succeeded, so a failed
// Open leaves IsOpen() false. Each failure closes the local descriptor itself, since Close() would
// not know of it.
int SerialDevice::Open(int index, int rx, int tx, const std::string& path) {
  Close();
  error_detail_.clear();
  lost = false;
  pending_errors = 0;
  path_ = path.empty() ? DefaultComPath(index + 1) : path;
  rx_queue = rx;
  tx_queue = tx;

  // O_NONBLOCK keeps the open from waiting for carrier and lets the read and write loops do their
  // waiting in poll. O_NOCTTY stops the line from becoming the controlling terminal, and O_CLOEXEC
  // keeps programs we start from inheriting it.
  int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once: stat and the group lookup below may change errno.
    int err = errno;
    if (err == EACCES || err == EPERM) {
      struct stat st {};
      std::string group = stat(path_.c_str(), &st) == 0 ? GroupName(st.st_gid) : "dialout";
      error_detail_ = "You may not use " + path_ + ": it belongs to the group \"" + group +
                      "\". Add your user to that group (sudo usermod -a -G " + group +
                      " $USER), then log out and in again.";
      return GCPP_OPEN_FAILED;
    }
    if (err == EBUSY) {
      error_detail_ = path_ + " is in use by another program.";
      return GCPP_ALREADY_OPEN;
    }
    if (err == ENOENT || err == ENODEV || err == ENXIO) {
      error_detail_ = "There is no serial device " + path_ + " (COM" + std::to_string(index + 1) +
                      "). Choose its device under [Ports] in tavox.ini or with TAVOX_COM" +
                      std::to_string(index + 1) + ".";
      return err == ENOENT ? GCPP_OPEN_FAILED : GCPP_NO_DRIVER;
    }
    error_detail_ = "Cannot open " + path_ + ": " + strerror(err) + ".";
    return GCPP_OPEN_FAILED;
  }
  if (!isatty(fd)) {
    ::close(fd);
    error_detail_ = path_ + " is not a serial device.";
    return GCPP_OPEN_FAILED;
  }
  // The lock is tried first. When another holder has it, the || skips TIOCEXCL, so the terminal's
  // exclusive flag is not touched on a line we do not own.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    error_detail_ = path_ + " is in use by another program.";
    return GCPP_ALREADY_OPEN;
  }

  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    error_detail_ = "Cannot read the line settings of " + path_ + ": " + strerror(errno) + ".";
    return GCPP_SYSTEM_CALL;
  }
  cfmakeraw(&tio);
  // CLOCAL makes the line usable without carrier, CREAD turns the receiver on, and HUPCL drops the
  // modem lines at the last close.
  tio.c_cflag |= CLOCAL | CREAD | HUPCL;
  // With VMIN 0 an empty queue reads as 0 like a hang-up would; VMIN 1 and O_NONBLOCK give EAGAIN.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    error_detail_ = "Cannot set raw mode on " + path_ + ": " + strerror(errno) + ".";
    return GCPP_SYSTEM_CALL;
  }
  fd_ = fd;
  lines_ = MakeModemLines(fd_, path_);
  // Devices without modem lines (pseudo-terminals) refuse this; the line still works.
  lines_->Set(ModemLines::kDtr, true);
  lines_->Set(ModemLines::kRts, true);
  // Taken and thrown away, so that they are not merged into pending_errors, which starts at 0 for
  // this opening.
  lines_->TakeErrors();
  return 0;
}

// Can be called again at no cost, as Open and the destructor do: a negative fd_ ends it. The modem
// lines are lowered and their object destroyed while the descriptor it was made with is still
// open.
void SerialDevice::Close() {
  if (fd_ < 0) return;
  if (lines_) {
    lines_->Set(ModemLines::kDtr, false);
    lines_->Set(ModemLines::kRts, false);
  }
  lines_.reset();
  // The exclusive flag belongs to the terminal, not to our descriptor: left set, it would keep
  // everyone but root out of the line (ourselves at the next start included).
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also drops the advisory lock
  fd_ = -1;
}

// ORs into what is already there, so a bit stays until Status or LineStatus::Refresh takes it,
// however often this runs in between.
void SerialDevice::GatherErrors() {
  if (lines_) pending_errors |= lines_->TakeErrors();
}

// ---- DataFormat ----

int FormatFlags(char parity, int data, int stop, unsigned* cflag) {
  // The checks run in the order data bits, stop bits, parity, and the first bad value decides the
  // code. *cflag is written only when all three are good: 'E', 7, 2 gives CS7 | PARENB | CSTOPB.
  tcflag_t size;
  switch (data) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return GCPP_BAD_DATA_BITS;
  }
  if (stop != 1 && stop != 2) return GCPP_BAD_STOP_BITS;
  tcflag_t par;
  switch (parity) {
    case 'N': case 'n': par = 0; break;
    case 'O': case 'o': par = PARENB | PARODD; break;
    case 'E': case 'e': par = PARENB; break;
    case 'M': case 'm': par = PARENB | PARODD | CMSPAR; break;  // stick parity, always 1
    case 'S': case 's': par = PARENB | CMSPAR; break;           // stick parity, always 0
    default: return GCPP_BAD_PARITY;
  }
  *cflag = size | par | (stop == 2 ? CSTOPB : 0);
  return 0;
}

// Arguments are checked before the line is touched, so a bad rate or frame leaves the current
// settings alone. The new frame is laid over the settings read from the device, which keeps its
// raw mode and handshake.
int DataFormat::SetUp(long baud, char parity, int data, int stop) {
  SerialLink& l = link_;
  int fd = l.device().fd();
  if (fd < 0) return l.Fail(GCPP_NO_LINK);
  speed_t speed = 0;
  bool found = false;
  for (const auto& b : kBauds)
    if (b.baud == baud) {
      speed = b.speed;
      found = true;
    }
  if (!found) return l.Fail(GCPP_BAD_BAUD);
  unsigned flags = 0;
  if (int r = FormatFlags(parity, data, stop, &flags); r != 0) return l.Fail(r);
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return l.FailSystem(GCPP_SYSTEM_CALL);
  // The old frame must be cleared first. CSIZE is a field of several bits, so ORing CS7 onto a CS8
  // left from before would still read as CS8.
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  tio.c_cflag |= flags;
  // Count parity errors when there is parity to check.
  if (flags & PARENB) tio.c_iflag |= INPCK; else tio.c_iflag &= ~INPCK;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  // The rate is in the table, but this device or driver may not support it; EINVAL is reported as
  // a bad baud rate rather than as a system failure.
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno == EINVAL ? l.Fail(GCPP_BAD_BAUD) : l.FailSystem(GCPP_SYSTEM_CALL);
  // A driver may quietly keep its own speed. (Pseudo-terminals always keep 8 bits and no parity,
  // so the frame is not checked back.)
  termios check{};
  if (tcgetattr(fd, &check) != 0) return l.FailSystem(GCPP_SYSTEM_CALL);
  if (cfgetospeed(&check) != speed) return l.Fail(GCPP_BAD_BAUD);
  return l.Ok();
}

// ---- LineStatus ----

int LineStatus::Refresh() {
  SerialDevice& dev = link_.device();
  // Cleared before anything can fail, so an early return does not leave the lines of an earlier
  // look standing.
  cd = cts = dsr = dtr = rts = ri = false;
  if (!dev.lines()) return link_.Fail(GCPP_NO_LINK);
  // Collect, copy, then clear. The bits belong to the device, so links that share it see each
  // gathered error once: whichever asks first takes it, here or through Status.
  dev.GatherErrors();
  errors = dev.pending_errors;
  dev.pending_errors = 0;
  unsigned lines = 0;
  int r = dev.lines()->Get(&lines);
  if (r < 0) return r;
  cd = lines & ModemLines::kCd;
  cts = lines & ModemLines::kCts;
  dsr = lines & ModemLines::kDsr;
  dtr = lines & ModemLines::kDtr;
  rts = lines & ModemLines::kRts;
  ri = lines & ModemLines::kRi;
  return 0;
}

// Updates only cd. The gathered line errors and the link's last error stay as they are, so polling
// the carrier does not use up what Refresh or Status would report.
int LineStatus::CarrierDetect() {
  SerialDevice& dev = link_.device();
  if (!dev.lines()) return GCPP_NO_LINK;
  unsigned lines = 0;
  int r = dev.lines()->Get(&lines);
  if (r < 0) return r;
  cd = lines & ModemLines::kCd;
  return cd ? 1 : 0;
}

// ---- SerialLink ----

SerialLink::SerialLink(SerialDevice& device) : device_(device), data_format_(*this), line_status_(*this) {}
SerialLink::~SerialLink() = default;

// Clears the errno as well, so SystemReason does not give the words of an older system call for
// this failure.
int SerialLink::Fail(int code) {
  last_error_ = code;
  last_errno_ = 0;
  return code;
}

int SerialLink::FailSystem(int code) {
  // Copied before Lose, because OnLineLost may run code that changes errno. The two fields are set
  // after it, because Lose goes through Fail, which zeroes last_errno_.
  const int err = errno;
  if (err == EIO || err == ENODEV || err == ENXIO) Lose(code);
  last_error_ = code;
  last_errno_ = err;
  return code;
}

std::string SerialLink::SystemReason() const { return last_errno_ ? strerror(last_errno_) : ""; }

// Polls with a time-out of 0, so it does not wait. A hang-up with POLLIN still set and a queue
// that can be counted is not yet a loss: the reader takes the remaining bytes and meets the end
// itself.
bool SerialLink::CheckLine() {
  if (device_.lost) return false;
  const int fd = device_.fd();
  if (fd < 0) return false;
  short revents = 0;
  if (PollOne(fd, POLLIN, 0, &revents) > 0 && (revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // What arrived before the end can still be read; a device that has gone refuses even to count it.
    int n = 0;
    if (!(revents & POLLIN) || ioctl(fd, TIOCINQ, &n) != 0) {
      Lose(GCPP_READ_ERROR);
      return false;
    }
  }
  return true;
}

// The flag is on the shared device and is set before the callback, so neither a second link nor a
// call made from within OnLineLost reports the same loss again.
int SerialLink::Lose(int code) {
  if (!device_.lost) {
    device_.lost = true;
    OnLineLost(code);
  }
  return Fail(code);
}

// The code returned is this link's own and stays until another operation replaces it; the error
// bits come from the shared device and are cleared even when line_errors is null.
int SerialLink::Status(unsigned* line_errors) {
  device_.GatherErrors();
  if (line_errors) *line_errors = device_.pending_errors;
  device_.pending_errors = 0;
  return last_error_;
}

// Changes are made to a local copy, and a refused combination returns before tcsetattr, leaving
// the line as it was. XON/XOFF can be chosen for one direction alone: kXoff with kNone sets only
// IXOFF.
int SerialLink::SetHandshake(RxHandshake rx, TxFlow tx) {
  int fd = device_.fd();
  if (fd < 0) return Fail(GCPP_NO_LINK);
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return FailSystem(GCPP_SYSTEM_CALL);
  tio.c_cflag &= ~CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (rx == RxHandshake::kDtr || tx == TxFlow::kDsr) return Fail(GCPP_BAD_HANDSHAKE);
  // The kernel ties RTS and CTS together.
  if ((rx == RxHandshake::kRts) != (tx == TxFlow::kCts)) return Fail(GCPP_BAD_HANDSHAKE);
  // Testing rx is enough here: kRts without kCts, or the reverse, was refused above.
  if (rx == RxHandshake::kRts) tio.c_cflag |= CRTSCTS;
  if (rx == RxHandshake::kXoff) tio.c_iflag |= IXOFF;
  if (tx == TxFlow::kXon) tio.c_iflag |= IXON;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return FailSystem(GCPP_SYSTEM_CALL);
  return Ok();
}

// xoff must lie in 0..size-1. The xon limit is a quarter of the size, so 4096 gives 1024.
int SerialLink::SetQueueSize(int size, int xoff) {
  if (size <= 0 || xoff < 0 || xoff >= size) return Fail(GCPP_BAD_ARGUMENT);
  // The kernel sizes its own buffers; these limits are kept for what reports them.
  rx_size = size;
  xoff_limit = xoff;
  xon_limit = size / 4;
  return Ok();
}

// Adds the bytes put back to those in the kernel's queue: 3 put back and 10 waiting give 13. On a
// lost line the put-back bytes still count, since the read methods still hand them out.
int SerialLink::RxCount() {
  if (device_.lost) return pending_.empty() ? Fail(GCPP_READ_ERROR) : static_cast<int>(pending_.size());
  int n = 0;
  if (ioctl(device_.fd(), TIOCINQ, &n) != 0) return FailSystem(GCPP_SYSTEM_CALL);
  return n + static_cast<int>(pending_.size());
}

int SerialLink::TxCount() {
  if (device_.lost) return Fail(GCPP_WRITE_ERROR);
  int n = 0;
  if (ioctl(device_.fd(), TIOCOUTQ, &n) != 0) return FailSystem(GCPP_SYSTEM_CALL);
  return n;
}

// Put-back bytes are tested first because poll cannot see them. A closed or lost line answers
// true, so the caller goes on to a read and gets the code from there. A negative time-out becomes
// 0, as poll would take it as waiting for ever.
bool SerialLink::WaitReadable(long timeout_ms) {
  if (!pending_.empty()) return true;
  if (device_.lost || device_.fd() < 0) return true;
  return PollOne(device_.fd(), POLLIN, static_cast<int>(timeout_ms < 0 ? 0 : timeout_ms)) > 0;
}

// Going through uint8_t keeps a received 0xFF at 255, apart from the negative codes. A count of 0
// from Read becomes GCPP_TIMEOUT, so it cannot be taken for a zero byte.
int SerialLink::ReadByte(long timeout_ms) {
  uint8_t b;
  int r = Read(&b, 1, timeout_ms);
  if (r < 0) return r;
  return r == 1 ? static_cast<int>(b) : static_cast<int>(GCPP_TIMEOUT);
}

int SerialLink::TakePending(uint8_t* buffer, int n) {
  const int take = std::min(n, static_cast<int>(pending_.size()));
  if (take <= 0) return 0;
  memcpy(buffer, pending_.data(), static_cast<size_t>(take));
  pending_.erase(0, static_cast<size_t>(take));
  return take;
}

// Inserted at the front to keep the order of arrival: with "CD" pending, putting back "AB" makes
// the next read see "ABCD".
void SerialLink::Unread(const uint8_t* bytes, int n) {
  if (n > 0) pending_.insert(0, reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

int SerialLink::ReadSome(uint8_t* buffer, int n, long timeout_ms) {
  if (device_.fd() < 0) return Fail(GCPP_NO_LINK);
  if (n <= 0) return 0;
  // Put-back bytes are returned on their own, without asking the device for more, so the count can
  // be below n although more is waiting. This comes before the lost test, so they can be read
  // after the line has gone.
  if (int got = TakePending(buffer, n); got > 0) return got;
  if (device_.lost) return Fail(GCPP_READ_ERROR);
  Deadline deadline(timeout_ms);
  for (;;) {
    // The read comes before the deadline is looked at, so a time-out of 0 still picks up what has
    // already arrived.
    ssize_t r = ::read(device_.fd(), buffer, static_cast<size_t>(n));
    if (r > 0) return static_cast<int>(r);
    if (r == 0) return Lose(GCPP_READ_ERROR);  // the peer hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Lose(GCPP_READ_ERROR);
    int left = deadline.MsLeft();
    if (left == 0) return 0;
    short revents = 0;
    int ready = PollOne(device_.fd(), POLLIN, left, &revents);
    if (ready < 0) return Fail(GCPP_SYSTEM_CALL);
    // A hang-up with nothing to read would wake poll at once for ever.
    if (ready > 0 && !(revents & POLLIN) && (revents & (POLLHUP | POLLERR | POLLNVAL))) return Lose(GCPP_READ_ERROR);
  }
}

// Unlike ReadSome, keeps going until n bytes are there. With n = 10, 4 bytes put back and 3 more
// before the time-out, it returns 7. When the line ends after some bytes, they are returned first
// and the next call that finds none reports the loss.
int SerialLink::Read(uint8_t* buffer, int n, long timeout_ms) {
  if (device_.fd() < 0) return Fail(GCPP_NO_LINK);
  if (n <= 0) return 0;
  int got = TakePending(buffer, n);
  if (got == n) return got;
  if (device_.lost) return got > 0 ? got : Fail(GCPP_READ_ERROR);
  Deadline deadline(timeout_ms);
  for (;;) {
    ssize_t r = ::read(device_.fd(), buffer + got, static_cast<size_t>(n - got));
    if (r > 0) {
      got += static_cast<int>(r);
      if (got == n) return got;
      continue;
    }
    if (r == 0) return got > 0 ? got : Lose(GCPP_READ_ERROR);  // the peer hung up
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return got > 0 ? got : Lose(GCPP_READ_ERROR);
    int left = deadline.MsLeft();
    if (left == 0) return got;
    short revents = 0;
    int ready = PollOne(device_.fd(), POLLIN, left, &revents);
    if (ready < 0) return Fail(GCPP_SYSTEM_CALL);
    // A hang-up with nothing to read would wake poll at once for ever.
    if (ready > 0 && !(revents & POLLIN) && (revents & (POLLHUP | POLLERR | POLLNVAL)))
      return got > 0 ? got : Lose(GCPP_READ_ERROR);
  }
}

int SerialLink::Write(const uint8_t* buffer, int length) {
  if (device_.fd() < 0) return Fail(GCPP_NO_LINK);
  if (device_.lost) return Fail(GCPP_WRITE_ERROR);
  int done = 0;
  Deadline stall_until(kWriteStallMs);
  while (done < length) {
    ssize_t r = ::write(device_.fd(), buffer + done, static_cast<size_t>(length - done));
    if (r > 0) {
      done += static_cast<int>(r);
      // The limit is on standing still, not on the whole write: each accepted piece starts it
      // anew, so a long block at a low rate does not fail while it moves.
      stall_until = Deadline(kWriteStallMs);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return done > 0 ? done : Lose(GCPP_WRITE_ERROR);
    int left = stall_until.MsLeft();
    // A count below length means the write stalled or failed after a partial success; a code is
    // returned here only if nothing was accepted. The count is what the kernel took, and TxCount
    // tells what has yet to leave.
    if (left == 0) return done > 0 ? done : Fail(GCPP_BUFFER_FULL);
    if (PollOne(device_.fd(), POLLOUT, left) < 0) return Fail(GCPP_SYSTEM_CALL);
  }
  Ok();
  return done;
}

// A null text counts as empty, so a lone LF goes out and the count is 1.
int SerialLink::WriteText(const char* text) {
  std::string line = text ? text : "";
  line += '\n';
  return Write(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()));
}

int SerialLink::WriteByte(uint8_t byte) {
  int r = Write(&byte, 1);
  return r == 1 ? 0 : (r < 0 ? r : Fail(GCPP_WRITE_ERROR));
}

int SerialLink::Discard(KitQueue queue) {
  if (device_.fd() < 0) return Fail(GCPP_NO_LINK);
  // tcflush reaches only the kernel's queue; without this, bytes put back earlier would turn up in
  // the next read. Bytes put back on another link of the same device are not affected.
  if (queue == KitQueue::kRx) pending_.clear();
  if (tcflush(device_.fd(), queue == KitQueue::kRx ? TCIFLUSH : TCOFLUSH) != 0) return FailSystem(GCPP_SYSTEM_CALL);
  return Ok();
}

// The state is read before it is changed, so the previous one can be returned. A negative state
// stops after the reading; any other nonzero value raises the line.
int SerialLink::ControlLine(ModemLines::Line line, int state) {
  ModemLines* lines = device_.lines();
  if (!lines) return Fail(GCPP_NO_LINK);
  unsigned now = 0;
  int r = lines->Get(&now);
  if (r < 0) return Fail(r);
  int previous = (now & line) ? 1 : 0;
  if (state < 0) return previous;
  r = lines->Set(line, state != 0);
  if (r < 0) return Fail(r);
  Ok();
  return previous;
}

int SerialLink::Dtr(int state) { return ControlLine(ModemLines::kDtr, state); }
int SerialLink::Rts(int state) { return ControlLine(ModemLines::kRts, state); }

int SerialLink::Break(int ms) {
  ModemLines* lines = device_.lines();
  if (!lines) return Fail(GCPP_NO_LINK);
  int r = lines->Break(ms);
  return r < 0 ? Fail(r) : Ok();
}
