// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/flash_serial.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <future>

#include "child_process.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/xmodem.h"
#include "serial_pty.h"
#include "sim_harness.h"
#include "transfer/flash_header.h"
#include "transfer_fixtures.h"

namespace {
// rx of lrzsz on the instrument's end of the line, as an instrument takes the image after the
// handshake. socat stands between: rx resets a terminal it owns as it leaves, which would throw
// away its own last ACK. Writes only below `dir`.
int RunRx(int master, const std::string& dir, const std::string& out) {
  // These status flags belong to the open terminal, which the forked child shares, so clearing
  // O_NONBLOCK here gives socat a blocking line too. The saved flags go back after waitpid,
  // because the test goes on using the same master.
  const int flags = fcntl(master, F_GETFL);
  fcntl(master, F_SETFL, flags & ~O_NONBLOCK);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    EndWithParent(parent, SIGTERM);  // timeout hands it on to socat and rx
    // rx gets a bare file name, so the working directory decides where the image lands. 126 here
    // and 127 after a failed exec reach the caller as the result, so neither passes for the 0 of a
    // finished transfer.
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(master, 3);
    fcntl(3, F_SETFD, 0);  // dup2 onto itself keeps close-on-exec
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    const std::string exec = "EXEC:rx -c -b -q " + out;
    // If rx hangs, timeout ends it after 20 seconds and exits with 124, so the waitpid below
    // cannot block for good.
    execlp("timeout", "timeout", "20", "socat", "FD:3", exec.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  fcntl(master, F_SETFL, flags);
  // A child killed by a signal has no exit status and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FlashSerialTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  TempWorkDir dir;
  ConsoleCapture console;
  ScriptedQuestions ask;
  ProgressLog progress;
  std::atomic<bool> cancel{false};
  TransferPauses pauses = QuickPauses();
};

// Puts a pty in place of the cable: the test plays the instrument on pty.master while
// ProgramFlashSerial works on port in another thread. job is declared before pty and port and so
// is destroyed after them; only the wait in TearDown keeps the thread from using a port that is
// already gone.
class FlashSerialPtyTest : public FlashSerialTest {
 protected:
  void SetUp() override {
    FlashSerialTest::SetUp();
    // A fatal failure here skips the test body, but TearDown still runs, with no job started.
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(port.PortInit(), 0) << console.Text();
  }
  // The transfer runs on a thread of its own; a test that ends early cancels it in TearDown
  // instead of waiting out its time-outs.
  std::future<int>& Start(const std::string& path, int address, long size) {
    // path, address and size are copied, since the caller's strings may be gone before the thread
    // reads them. port, progress, cancel and pauses are reached through this, so a test changes
    // pauses before Start, not after.
    job = std::async(std::launch::async, [=, this] {
      return ProgramFlashSerial(port, path, address, size, progress.Callback(), cancel, pauses);
    });
    return job;
  }
  void TearDown() override {
    cancel = true;
    // The future is invalid if Start was never called or the test has already taken the result
    // with get(), as Start returns a reference to this same job. Waiting on it then would be
    // undefined.
    if (job.valid()) job.wait();
  }
  std::future<int> job;
  PtyPair pty{3};
  vekPort port{3, 115200, 8, 1, 'N', 0};
};
}  // namespace

TEST(FirmwareAddress, TypedAddresses) {
  // Addresses run from 0 to 127, and spaces around the number are accepted. Since 0 is a valid
  // address, -1 stands for everything refused, including empty text and digits followed by a
  // letter.
  struct Case {
    const char* text;
    int address;
  } cases[] = {{"0", 0}, {"1", 1}, {"127", 127}, {" 5 ", 5}, {"128", -1}, {"-1", -1}, {"", -1}, {"5x", -1}, {"x", -1}};
  for (const Case& c : cases) EXPECT_EQ(ParseFirmwareAddress(c.text), c.address) << c.text;
}

TEST_F(FlashSerialPtyTest, HandshakeWithStrayBytesAWrongSecondByteThenHeaderAndRx) {
  // 0x012345 is 74565 bytes: its three bytes all differ, which shows their order in the header,
  // and it is no multiple of 1024, so the last block needs padding.
  const long size = 0x012345;
  const std::string image = RandomBytes(size, 11);
  dir.Write("image.cramfs", image);
  auto& result = Start(dir.File("image.cramfs"), 1, size);

  // Address 1 goes on the wire as the byte 129.
  EXPECT_EQ(pty.Receive(3000, 30), "\x81" "set program firmware serial\r\n");
  // The instrument's answer repeats the command and ends in a bare CR.
  pty.Send("set program firmware serial ok\r");
  // The program empties its queues before it waits for the ACK: what comes earlier is lost.
  ASSERT_TRUE(WaitUntil([&] { return progress.Said("waiting for the instrument's ACK"); }));
  // Here x and y are skipped and the ACK is answered with an ACK. Z then comes where the second
  // ACK belongs, so the program starts over: q is skipped, the next ACK is answered again, and the
  // lone ACK after it completes the handshake and releases the header.
  pty.Send("xy\x06");
  EXPECT_EQ(pty.Receive(3000, 1), "\x06") << "stray bytes before the first ACK are skipped";
  pty.Send("Z");
  pty.Send("q\x06");
  EXPECT_EQ(pty.Receive(3000, 1), "\x06") << "a wrong second byte starts the handshake over";
  pty.Send("\x06");

  // Exactly 28 bytes are taken, so whatever follows the header is left on the line for rx.
  const std::string header = pty.Receive(3000, 28);
  ASSERT_EQ(header.size(), 28u);
  const FlashHeader want = SerialFlashHeader(size);
  EXPECT_EQ(header, std::string(reinterpret_cast<const char*>(want.data()), 28));
  // The size stands at offset 20, high byte first. The explicit lengths here and below are needed
  // because the literals contain zero bytes, at which a plain conversion to string would stop.
  EXPECT_EQ(header.substr(20, 4), std::string("\x00\x01\x23\x45", 4));
  EXPECT_EQ(header.substr(24, 2), std::string("\0\0", 2));
  // The CRC covers the first 26 bytes and follows them, high byte first.
  const uint16_t crc = Crc16Xmodem(reinterpret_cast<const uint8_t*>(header.data()), 26);
  EXPECT_EQ(static_cast<uint8_t>(header[26]), crc >> 8);
  EXPECT_EQ(static_cast<uint8_t>(header[27]), crc & 0xFF);

  // This blocks until rx is done, which works because the sender runs on its own thread.
  EXPECT_EQ(RunRx(pty.master, dir.path(), "got.bin"), 0) << console.Text();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0) << console.Text();
  const std::string got = dir.Read("got.bin");
  // XMODEM carries no file length, so the received file keeps the padding and only its front can
  // equal the image. 74565 bytes round up to 73 blocks, or 74752 bytes, 187 of them padding.
  ASSERT_GE(got.size(), image.size());
  EXPECT_EQ(got.substr(0, image.size()), image);
  EXPECT_EQ(got.size(), (image.size() + 1023) / 1024 * 1024) << "XMODEM-1K blocks";
  ASSERT_FALSE(progress.steps.empty());
  EXPECT_EQ(progress.steps.back().block, 73);
  EXPECT_EQ(progress.steps.back().blocks, 73);
}

TEST_F(FlashSerialPtyTest, AShortReplyStopsBeforeTheHandshake) {
  dir.Write("image.bin", "abc");
  auto& result = Start(dir.File("image.bin"), 0, 3);
  EXPECT_EQ(pty.Receive(3000, 29), "set program firmware serial\r\n") << "address 0 sends no address byte";
  pty.Send("set prog\r");
  EXPECT_EQ(result.get(), -1);
  EXPECT_TRUE(console.Has("too short while trying to read response")) << console.Text();
  // The transfer has already returned, so anything it had sent would be waiting in the pty by now.
  EXPECT_EQ(pty.Receive(200), "") << "no ACK, no header";
}

TEST_F(FlashSerialPtyTest, AMissingAckEndsWithTheTimeout) {
  // Set before Start, because the thread reads it; otherwise the test would sit out the 3000 ms of
  // QuickPauses.
  pauses.ack_ms = 200;
  dir.Write("image.bin", "abc");
  auto& result = Start(dir.File("image.bin"), 0, 3);
  // Reading the command first makes sure the reply is sent after it, not before.
  pty.Receive(3000, 29);
  pty.Send("set program firmware serial ok\r");
  EXPECT_EQ(result.get(), GCPP_TIMEOUT);
  EXPECT_TRUE(console.Has("Timeout error while trying to read ack")) << console.Text();
}

TEST_F(FlashSerialTest, AClosedLineIsRefused) {
  // PortInit is never called on this port, so it has no open line.
  vekPort closed(4);
  EXPECT_EQ(ProgramFlashSerial(closed, "x.bin", 1, 10, progress.Callback(), cancel, pauses), -1);
  EXPECT_TRUE(console.Has("Nothing was sent: the serial line is not open.")) << console.Text();
  EXPECT_EQ(UpdateFirmwareSerial(closed, "1", progress.Callback(), cancel, pauses), -1);
  // 200 lies outside 0 to 127, and the console names the bad address even though the line is
  // closed as well.
  EXPECT_EQ(UpdateFirmwareSerial(closed, "200", progress.Callback(), cancel, pauses), -1);
  EXPECT_TRUE(console.Has("\"200\" is not an instrument address")) << console.Text();
  EXPECT_TRUE(ask.prompts.empty());
}

TEST_F(FlashSerialTest, TheWholeCommandAgainstTheSimulator) {
  SimTarget target(Via::kSerial, "so2-family");
  std::string image = RandomBytes(5000, 5);
  // The marker is 27 characters long and replaces 27 bytes, so the image stays at 5000. The
  // question below shows the version only up to the plus sign: 7.0+beta becomes 7.0+.
  image.replace(100, 27, "Tavox Ostrine 65v 7.0+beta ");
  dir.Write("so2.cramfs", image);
  ask.file_answers = {dir.File("so2.cramfs")};
  ASSERT_EQ(UpdateFirmwareSerial(*target.port, "0", progress.Callback(), cancel, pauses), 0) << console.Text();
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].text, "Update to Ostrine Model Type 65v Version 7.0+ ?");

  sim::Received got;
  // The instrument may finish its check a little after the call returns. The lambda stores each
  // snapshot in got, so the comparison below uses the one that passed.
  EXPECT_TRUE(WaitUntil([&] { return (got = target.instrument->GetReceived()).firmware_ok; }));
  EXPECT_EQ(got.firmware, image);
  // The line goes on serving the instrument afterwards.
  EXPECT_EQ(target.Send("Program No"), 0) << console.Text();
}
