// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"
#include "links/xmodem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <random>
#include <thread>

#include "child_process.h"
#include "links/port.h"
#include "links/serial.h"
#include "serial_pty.h"
#include "test_support.h"

namespace {
// Tests the XMODEM sender from end to end over pseudo-terminals, and its CRC by a known value. The
// parameterised test sends a file to a real rx and compares what arrives on disk; the fault tests
// use a thread that answers each block with one fixed string, and check the code Send returns. In
// both, the receiver's end must exist before the port is opened, and the receiver must be running
// before Send, which waits to be asked for the file.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// rx of lrzsz behind socat, which gives it a socket and us a pseudo-terminal by a fixed name.
class RxReceiver {
 public:
  RxReceiver(const std::string& dir, const std::string& out, const std::string& rx_options) {
    link = dir + "ttyRx";
    std::string pty = "PTY,raw,echo=0,link=" + link;
    // rx writes only below its working directory.
    std::string exec = "EXEC:rx " + rx_options + " -b -q " + out;
    // Taken before the fork, because getpid() in the child would give the child's own number.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      EndWithParent(parent, SIGTERM);  // timeout hands it on to socat and rx
      if (chdir(dir.c_str()) != 0) _exit(126);
      // execlp returns only on failure. _exit then ends the child without running the exit
      // handlers or flushing the buffers it copied from the test.
      execlp("timeout", "timeout", "20", "socat", pty.c_str(), exec.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    struct stat st {};
    // socat makes the link once its pseudo-terminal exists, so the port is not opened too early.
    // lstat looks at the link itself, not at its target.
    WaitUntil([&] { return lstat(link.c_str(), &st) == 0; });
  }
  ~RxReceiver() {
    // A failed ASSERT leaves the test before Wait(), so the child is ended and reaped here. Once
    // reaped, its number may belong to another process and must not be signalled.
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGTERM);
      Wait();
    }
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string link;

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
};

// The parameters are the file size, the options for rx, and whether the sender should end up using
// the CRC.
class XmodemRxTest : public ::testing::TestWithParam<std::tuple<size_t, std::string, bool>> {
 protected:
  void SetUp() override { ResetGlobals(); }
  TempWorkDir dir;
};
}  // namespace

TEST(XmodemCrc, MatchesTheStandardCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const uint8_t*>(text), 9), 0x31C3);
  EXPECT_EQ(Crc16Xmodem(nullptr, 0), 0);
}

TEST_P(XmodemRxTest, ReceiverGetsTheFileUpToThePadding) {
  auto [size, options, crc] = GetParam();
  std::string data = RandomBytes(size, static_cast<unsigned>(size));
  dir.Write("image.bin", data);
  RxReceiver rx(dir.path(), "got.bin", options);
  // Set before the port is made, so that port 7 opens the link of this receiver.
  setenv("TAVOX_COM7", rx.link.c_str(), 1);
  vekPort port(7, 115200, 8, 1, 'N', 0);
  ConsoleCapture console;
  ASSERT_EQ(port.PortInit(), 0) << console.Text();
  Xmodem1K sender(*port.Link());
  long last_progress = 0;
  const long file_size = static_cast<long>(size);  // a structured binding is not captured by every compiler
  sender.progress = [&](long sent, long total) {
    EXPECT_EQ(total, file_size);
    last_progress = sent;
    return true;
  };
  EXPECT_EQ(sender.Send(dir.File("image.bin")), 0);
  EXPECT_EQ(sender.used_crc, crc);
  if (options.find("--errors") != std::string::npos) {
    EXPECT_GT(sender.errors(), 0);
  }
  // Progress counts bytes of the file without the padding: 3000 at the end, not 3072.
  EXPECT_EQ(last_progress, static_cast<long>(size));
  // rx must have ended before its file is read, or the last block might not be written yet.
  EXPECT_EQ(rx.Wait(), 0);
  unsetenv("TAVOX_COM7");
  std::string got = dir.Read("got.bin");
  // Rounds up to whole blocks: 3000 gives 4023 / 1024 = 3 blocks, so 3072 bytes, while 2048 stays
  // 2048 and has no padding to compare.
  size_t padded = (size + 1023) / 1024 * 1024;
  ASSERT_EQ(got.size(), padded);
  EXPECT_EQ(got.substr(0, size), data);
  EXPECT_EQ(got.substr(size), std::string(padded - size, '\x1A'));
}

std::string CaseName(const ::testing::TestParamInfo<XmodemRxTest::ParamType>& info) {
  // Matched by position to the cases below, so a new case needs its name at the same place here.
  static const char* const names[] = {"Crc", "CrcWholeBlocks", "Checksum", "CrcWithDamagedBlocks"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Rx, XmodemRxTest,
                         ::testing::Values(std::make_tuple(size_t{3000}, std::string("-c"), true),
                                           std::make_tuple(size_t{2048}, std::string("-c"), true),
                                           std::make_tuple(size_t{1500}, std::string(), false),
                                           // rx damages some blocks on purpose: they are sent again
                                           std::make_tuple(size_t{5000}, std::string("-c --errors 4000"), true)),
                         CaseName);

namespace {
// A receiver on a pseudo-terminal that answers each block by a rule.
class FakeReceiver {
 public:
  FakeReceiver(PtyPair& pty, std::string start, std::string answer) : pty_(pty), answer_(std::move(answer)) {
    // One start byte, two for the block number, 1024 of data and two of CRC make 1029.
    const size_t block = start == "C" ? 1029 : 1028;  // the 8-bit checksum is one byte shorter
    pty_.Send(start);
    thread_ = std::thread([this, block] {
      size_t pending = 0;
      while (!stop_) {
        // Bytes are only counted, not examined. If 1500 arrive at once, one answer goes out and
        // 471 stay pending towards the next block.
        pending += pty_.Receive(20).size();
        while (pending >= block && !answer_.empty()) {
          pending -= block;
          pty_.Send(answer_);
          blocks++;
        }
      }
    });
  }
  ~FakeReceiver() {
    // The thread uses the members and the pseudo-terminal, so it must be joined before they go;
    // destroying a joinable std::thread would end the program.
    stop_ = true;
    thread_.join();
  }
  std::atomic<int> blocks{0};

 private:
  PtyPair& pty_;
  std::string answer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class XmodemFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(port.PortInit(), 0) << console.Text();
    dir.Write("image.bin", RandomBytes(4000, 1));
  }
  TempWorkDir dir;
  // Declared before the port, so it is created first and destroyed after it.
  PtyPair pty{2};
  ConsoleCapture console;
  vekPort port{2, 9600, 8, 1, 'N', 0};
};
}  // namespace

TEST_F(XmodemFaultTest, FailuresEndWithTheirCodes) {
  Xmodem1K sender(*port.Link());
  EXPECT_EQ(sender.Send(dir.File("missing.bin")), XFER_OPEN_FILE);

  sender.start_timeout_ms = 300;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sender.Send(dir.File("image.bin")), XFER_SYNC) << "nobody asked for the file";
  // Well above the 300 ms set, to leave room for a slow machine.
  EXPECT_LT(ElapsedMs(start), 1500);
}

TEST_F(XmodemFaultTest, TenNaksEndTheTransfer) {
  FakeReceiver rx(pty, "C", "\x15");
  Xmodem1K sender(*port.Link());
  EXPECT_EQ(sender.Send(dir.File("image.bin")), XFER_TOO_MANY_ERRORS);
  EXPECT_EQ(sender.errors(), Xmodem1K::kMaxErrors);
}

TEST_F(XmodemFaultTest, ReceiverCancelAndUserCancel) {
  {
    FakeReceiver rx(pty, "C", "\x18\x18");
    Xmodem1K sender(*port.Link());
    EXPECT_EQ(sender.Send(dir.File("image.bin")), XFER_REMOTE_CANCEL);
  }
  // Answers left over from the first transfer must not be taken for the start of the second.
  port.FlushRx();
  {
    // Starting with NAK instead of "C" asks for the 8-bit checksum. Every block is acknowledged,
    // so only the progress callback ends this transfer.
    FakeReceiver rx(pty, "\x15", "\x06");
    Xmodem1K sender(*port.Link());
    sender.progress = [](long, long) { return false; };
    EXPECT_EQ(sender.Send(dir.File("image.bin")), XFER_USER_CANCEL);
    EXPECT_FALSE(sender.used_crc);
  }
}
