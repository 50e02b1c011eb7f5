// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <fstream>

#include "base/clock.h"
#include "links/serial_kit.h"
#include "serial_pty.h"
#include "test_support.h"

namespace {
// Runs the serial device, and the link on top of it, against a pseudo-terminal whose master side
// plays the peer. Bytes travel through the terminal itself, while the modem lines, which a
// pseudo-terminal lacks, come from a line state that the fixture shares with the tests. The
// fixture opens the device before each test, and most of its tests then put a link on it. Open
// failures, the format flags and a terminal without modem lines are tested without the fixture.
// Processor time is summed here to tell a sleeping read from a spinning one.
long CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

// A link that counts how often it was told the line is gone.
class CountingLink : public SerialLink {
 public:
  using SerialLink::SerialLink;
  // Stays at 1 however many calls fail after the loss; a second report would show here.
  int lost_reports = 0;

 protected:
  void OnLineLost(int) override { lost_reports++; }
};

class SerialKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    // Open counts ports from zero and the variables from one: port 1 is the TAVOX_COM2 that the
    // pty member set in its constructor.
    ASSERT_EQ(device.Open(1, 4096, 2048), 0) << device.error_detail();
  }
  termios Settings() const {
    termios t{};
    tcgetattr(device.fd(), &t);
    return t;
  }
  // The order of these members matters: the line state and the pty exist before the device is
  // used, and the device is destroyed first, while both are still there.
  std::shared_ptr<SimulatedLineState> state = std::make_shared<SimulatedLineState>();
  SimulatedLinesScope scope{state};
  PtyPair pty{2};
  SerialDevice device;
};
}  // namespace

TEST_F(SerialKitTest, OpenRaisesDtrAndRtsAndCloseLowersThem) {
  EXPECT_TRUE(state->dtr);
  EXPECT_TRUE(state->rts);
  EXPECT_EQ(device.path(), pty.slave_path);
  int exclusive = 0;
  // The probe stays open across Close, so the same terminal can be asked for its exclusive flag
  // before and after.
  int probe = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);  // root passes the exclusive flag
  ASSERT_GE(probe, 0);
  EXPECT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  device.Close();
  EXPECT_FALSE(state->dtr);
  EXPECT_FALSE(state->rts);
  // Left set, the flag would lock every other user (and our next start) out of the line.
  EXPECT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(probe);
}

TEST_F(SerialKitTest, SecondOpenOfTheSameDeviceIsRefusedAndNamesTheDevice) {
  SerialDevice second;
  EXPECT_EQ(second.Open(1, 4096, 2048), GCPP_ALREADY_OPEN);
  EXPECT_NE(second.error_detail().find(pty.slave_path), std::string::npos) << second.error_detail();
  device.Close();
  EXPECT_EQ(second.Open(1, 4096, 2048), 0) << "the lock goes with the close";
}

TEST(SerialDeviceOpen, MissingDeviceAndNonSerialFileAreExplained) {
  TempWorkDir dir;
  // Port 3 of Open is COM4, and the error text must name both the path and the variable it came
  // from.
  setenv("TAVOX_COM4", dir.File("ttyNone").c_str(), 1);
  SerialDevice d;
  EXPECT_EQ(d.Open(3, 4096, 2048), GCPP_OPEN_FAILED);
  EXPECT_NE(d.error_detail().find("ttyNone"), std::string::npos);
  EXPECT_NE(d.error_detail().find("TAVOX_COM4"), std::string::npos);
  dir.Write("plain", "x");
  setenv("TAVOX_COM4", dir.File("plain").c_str(), 1);
  EXPECT_EQ(d.Open(3, 4096, 2048), GCPP_OPEN_FAILED);
  EXPECT_NE(d.error_detail().find("is not a serial device"), std::string::npos);
  unsetenv("TAVOX_COM4");
}

TEST(SerialDeviceOpen, PermissionDeniedNamesTheGroupToJoin) {
  // Root may open anything, so the open runs in a child that has given up root.
  TempWorkDir dir;
  dir.Write("ttyLocked", "");
  // The child runs as another user and must be able to pass through the directory, so that the
  // refusal comes from the file's own mode.
  chmod(dir.path().c_str(), 0755);
  std::string path = dir.File("ttyLocked");
  const group* g = getgrnam("dialout");
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path.c_str(), 0, g ? g->gr_gid : 20), 0);
    chmod(path.c_str(), 0660);
  } else {
    chmod(path.c_str(), 0);  // not even its owner may open it
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The group is read back from the file, so the expected text holds whichever branch set the
  // mode; a group without a name appears as its number.
  const group* owner = getgrgid(st.st_gid);
  std::string expect_group = owner ? owner->gr_name : std::to_string(st.st_gid);
  setenv("TAVOX_COM5", path.c_str(), 1);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The groups go before the user: once setuid has given up root, the process may no longer
    // change its groups. Exit status 3 means root could not be given up, 2 that the result could
    // not be written.
    if (geteuid() == 0 && (setgid(65534) != 0 || setgroups(0, nullptr) != 0 || setuid(65534) != 0)) _exit(3);
    SerialDevice d;
    int r = d.Open(4, 4096, 2048);
    std::string out = std::to_string(r) + "|" + d.error_detail();
    if (write(fds[1], out.data(), out.size()) < 0) _exit(2);
    // _exit skips the exit handlers and the buffered output that the child inherited from the test
    // process.
    _exit(0);
  }
  // The parent must close its own write end, or the read loop below would never see the end of the
  // pipe.
  close(fds[1]);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  unsetenv("TAVOX_COM5");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got;
  // The child sends the result, a bar and the detail, so the first four characters are the code.
  EXPECT_EQ(got.substr(0, 4), "-828") << got;
  EXPECT_NE(got.find("You may not use " + path), std::string::npos) << got;
  EXPECT_NE(got.find("group \"" + expect_group + "\""), std::string::npos) << got;
  EXPECT_NE(got.find("usermod -a -G " + expect_group), std::string::npos) << got;
}

// Mark and space parity both need CMSPAR; PARODD is what makes it mark, so 'M' has both flags and
// 'S' only CMSPAR. For the refused rows just the result is compared.
TEST(SerialFormat, FrameFlagsForEveryParityAndSize) {
  struct Case {
    char parity;
    int data, stop;
    int result;
    tcflag_t cflags;
  } cases[] = {
      {'N', 8, 1, 0, CS8},
      {'E', 7, 2, 0, CS7 | PARENB | CSTOPB},
      {'O', 8, 1, 0, CS8 | PARENB | PARODD},
      {'M', 7, 1, 0, CS7 | PARENB | PARODD | CMSPAR},
      {'S', 5, 1, 0, CS5 | PARENB | CMSPAR},
      {'X', 8, 1, GCPP_BAD_PARITY, 0},
      {'N', 4, 1, GCPP_BAD_DATA_BITS, 0},
      {'N', 9, 1, GCPP_BAD_DATA_BITS, 0},
      {'N', 8, 3, GCPP_BAD_STOP_BITS, 0},
  };
  for (const auto& c : cases) {
    unsigned flags = 0;
    EXPECT_EQ(FormatFlags(c.parity, c.data, c.stop, &flags), c.result) << c.parity << c.data << c.stop;
    if (c.result == 0) {
      EXPECT_EQ(flags, c.cflags) << c.parity << c.data << c.stop;
    }
  }
}

TEST_F(SerialKitTest, DataFormatSetsTheSpeedOrRefusesWhatTheKernelLacks) {
  SerialLink link(device);
  DataFormat* f = link.GetDataFormat();
  struct Good {
    long baud;
    speed_t speed;
  } good[] = {{300, B300}, {9600, B9600}, {115200, B115200}, {921600, B921600}};
  for (const auto& g : good) {
    ASSERT_EQ(f->SetUp(g.baud, 'N', 8, 2), 0) << g.baud;
    termios t = Settings();
    EXPECT_EQ(cfgetospeed(&t), g.speed) << g.baud;
    EXPECT_TRUE(t.c_cflag & CSTOPB);
  }
  // Each row has a single wrong value, so the code shows which argument was refused.
  struct Bad {
    long baud;
    char parity;
    int data, stop, code;
  } bad[] = {
      {1234, 'N', 8, 1, GCPP_BAD_BAUD},
      {9600, 'X', 8, 1, GCPP_BAD_PARITY},
      {9600, 'N', 4, 1, GCPP_BAD_DATA_BITS},
      {9600, 'N', 8, 3, GCPP_BAD_STOP_BITS},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(f->SetUp(b.baud, b.parity, b.data, b.stop), b.code) << b.baud << b.parity << b.data << b.stop;
    EXPECT_EQ(link.Status(), b.code) << "the status carries the failure";
  }
  EXPECT_EQ(f->SetUp(9600, 'E', 7, 1), 0);
  // A set-up that succeeds also clears the failure the last bad row left in the status.
  EXPECT_EQ(link.Status(), 0);
}

TEST_F(SerialKitTest, HandshakeStyles) {
  SerialLink link(device);
  ASSERT_EQ(link.SetHandshake(RxHandshake::kXoff, TxFlow::kXon), 0);
  termios t = Settings();
  EXPECT_TRUE(t.c_iflag & IXON);
  EXPECT_TRUE(t.c_iflag & IXOFF);
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  ASSERT_EQ(link.SetHandshake(RxHandshake::kNone, TxFlow::kNone), 0);
  t = Settings();
  // Turning the handshake off must take back what the first call set, since the terminal keeps its
  // flags between calls.
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(link.SetHandshake(RxHandshake::kDtr, TxFlow::kDsr), GCPP_BAD_HANDSHAKE);
  EXPECT_EQ(link.SetHandshake(RxHandshake::kRts, TxFlow::kNone), GCPP_BAD_HANDSHAKE);
}

TEST_F(SerialKitTest, ReadsWaitAsleepUntilTheirTimeOut) {
  SerialLink link(device);
  auto start = std::chrono::steady_clock::now();
  long cpu = CpuMs();
  EXPECT_EQ(link.ReadByte(300), GCPP_TIMEOUT);
  long took = ElapsedMs(start);
  // The lower bound leaves 10 ms for rounding of the timer, the upper one leaves room for a busy
  // machine.
  EXPECT_GE(took, 290);
  EXPECT_LT(took, 1500);
  EXPECT_LT(CpuMs() - cpu, 100) << "a read that waits must not spin";

  pty.Send("abc");
  uint8_t buf[8] = {};
  start = std::chrono::steady_clock::now();
  // Five bytes are asked for and three are there: the read uses up its 200 ms and then returns the
  // 3 it has, not a time-out.
  EXPECT_EQ(link.Read(buf, 5, 200), 3) << "what came in before the time-out";
  EXPECT_GE(ElapsedMs(start), 190);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");

  pty.Send("xyz");
  // All three bytes must have arrived before the discard, or a late one would be counted after it.
  EXPECT_TRUE(WaitUntil([&] { return link.RxCount() == 3; }, 10000));
  EXPECT_EQ(link.Discard(KitQueue::kRx), 0);
  EXPECT_EQ(link.RxCount(), 0);
}

TEST_F(SerialKitTest, WritesReachThePeer) {
  SerialLink link(device);
  // The text has 6 characters and the result is 7, as the line feed that WriteText adds is
  // counted. WriteByte gives 0 for success, not a count.
  EXPECT_EQ(link.WriteText("set ab"), 7);
  EXPECT_EQ(link.WriteByte(0xFF), 0);
  const uint8_t raw[] = {0, 1, 2, 0x0D};
  EXPECT_EQ(link.Write(raw, 4), 4);
  // 7 + 1 + 4 bytes make 12; the length is given because the expected bytes hold a NUL, which
  // would otherwise end the string.
  EXPECT_EQ(pty.Receive(1000, 12), std::string("set ab\n\xFF\x00\x01\x02\x0D", 12));
}

TEST_F(SerialKitTest, PeerThatGoesAwayIsReportedOnceAndReadsFailFast) {
  CountingLink link(device);
  pty.CloseMaster();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link.ReadByte(2000), GCPP_READ_ERROR);
  // With the line lost, the second read must not wait out its time: both together stay below 1000
  // ms though each may take 2000.
  EXPECT_EQ(link.ReadByte(2000), GCPP_READ_ERROR);
  EXPECT_LT(ElapsedMs(start), 1000);
  EXPECT_TRUE(link.Lost());
  EXPECT_EQ(link.lost_reports, 1);
  EXPECT_LT(link.WriteByte('x'), 0);
}

TEST_F(SerialKitTest, ControlLinesBreakAndLineStatusThroughTheLines) {
  SerialLink link(device);
  // -1 only asks for the state; 0 lowers the line and returns what it was before.
  EXPECT_EQ(link.Rts(-1), 1);
  EXPECT_EQ(link.Rts(0), 1) << "the previous state";
  EXPECT_EQ(link.Rts(-1), 0);
  EXPECT_EQ(link.Dtr(0), 1);
  EXPECT_EQ(state->dtr_drops, 1);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link.Break(300), 0);
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_EQ(state->breaks, 1);

  state->cd = true;
  state->dsr = true;
  state->errors = LINE_PARITY | LINE_BREAK;
  LineStatus* ls = link.GetLineStatus();
  ASSERT_EQ(ls->Refresh(), 0);
  EXPECT_TRUE(ls->cd);
  EXPECT_TRUE(ls->dsr);
  EXPECT_FALSE(ls->cts);
  // DTR reads low because the call above dropped it; the simulated state is the same one
  // throughout the test.
  EXPECT_FALSE(ls->dtr);
  EXPECT_TRUE(ls->break_received());
  EXPECT_EQ(ls->errors, LINE_PARITY | LINE_BREAK);
  ASSERT_EQ(ls->Refresh(), 0);
  EXPECT_EQ(ls->errors, 0u) << "errors are told once";
  EXPECT_EQ(ls->CarrierDetect(), 1);

  state->errors = LINE_OVERRUN;
  unsigned bits = 0;
  // Line errors come back through the pointer while the result stays 0, so a caller has to look at
  // both.
  EXPECT_EQ(link.Status(&bits), 0);
  EXPECT_EQ(bits, LINE_OVERRUN);
}

// No simulated line state is set up here, so the calls reach the bare pseudo-terminal and fail.
// COM6 is port 5.
TEST(SerialDeviceLines, PseudoTerminalsHaveNoModemLines) {
  PtyPair pty(6);
  SerialDevice device;
  ASSERT_EQ(device.Open(5, 4096, 2048), 0) << device.error_detail();
  SerialLink link(device);
  EXPECT_EQ(link.GetLineStatus()->CarrierDetect(), GCPP_NOT_SUPPORTED);
  EXPECT_LT(link.Rts(-1), 0);
  LineStatus* ls = link.GetLineStatus();
  EXPECT_NE(ls->Refresh(), 0);
  // After a failed refresh the flags must be false, so that nobody takes them for lines that are
  // up.
  EXPECT_FALSE(ls->cd || ls->dtr || ls->rts);
}
