// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/flash_tcpip.h"

#include <gtest/gtest.h>

#include "sim_harness.h"
#include "transfer/flash_header.h"
#include "transfer_fixtures.h"

namespace {
// Checks the firmware transfer over TCP/IP, both byte by byte against a scripted NetPeer and as a
// whole against the simulator. ProgramFlash sends its command on the peer's main port, then a
// 28-byte header and 4096-byte blocks on port +9; UpdateFirmwareTcpip wraps this with the choice
// of a file and a question, which ask answers. SetUp scripts the replies but leaves the peer
// stopped, because its thread reads replies and drop_after without a lock: a test sets its cues
// first and calls Start afterwards. Received bytes are counted only after WaitEnded, since the
// sender can return before the peer has read everything.
class FlashTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    peer.replies["set program firmware ethernet"] = "set program firmware ethernet ok\r\n";
    peer.replies["program no"] = "program no Ostrine 64v 02.01.04+\r\n";
  }
  int Flash(const std::string& host, const std::string& image_name) {
    FILE* f = fopen(dir.File(image_name).c_str(), "rb");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_NE(f, nullptr);
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    // Measuring the size left the position at the end; ProgramFlash is to read from the start.
    rewind(f);
    int r = ProgramFlash(host, f, size, progress.Callback(), cancel, pauses);
    // The file stays the caller's: ProgramFlash leaves it open whether it succeeds or fails.
    fclose(f);
    return r;
  }
  TempWorkDir dir;
  ConsoleCapture console;
  ScriptedQuestions ask;
  NetPeer peer;
  ProgressLog progress;
  std::atomic<bool> cancel{false};
  TransferPauses pauses = QuickPauses();
};
}  // namespace

TEST_F(FlashTcpTest, TenThousandBytesGoAsHeaderAndThreeBlocks) {
  peer.Start();
  const std::string image = RandomBytes(10000, 7);
  dir.Write("image.bin", image);
  ASSERT_EQ(Flash(peer.Host(), "image.bin"), 0) << console.Text();

  // 10000 bytes fill two blocks and 1808 bytes of a third, which still goes out at full length: 28
  // + 12288 = 12316 bytes. The 2288 bytes after the image are counted but their content is not
  // checked.
  const size_t whole = 28 + 3 * 4096;
  ASSERT_TRUE(peer.WaitEnded(9, 1));
  const std::string got = peer.Received(9);
  ASSERT_EQ(got.size(), whole) << "a 28-byte header and three 4096-byte blocks";
  const FlashHeader header = TcpFlashHeader(10000);
  EXPECT_EQ(got.substr(0, 28), std::string(reinterpret_cast<const char*>(header.data()), 28));
  EXPECT_EQ(got.substr(28, 10000), image);
  EXPECT_EQ(peer.Commands(), std::vector<std::string>{"set program firmware ethernet"});
  EXPECT_EQ(peer.Connections(9), 1);

  // One report comes before the blocks, one with each of the three, and one at the end. The block
  // number counts from 1 while the status text counts from 0, so block 1 says "sending block 0".
  ASSERT_EQ(progress.steps.size(), 5u);
  EXPECT_EQ(progress.steps[1].block, 1);
  EXPECT_EQ(progress.steps[1].blocks, 3);
  EXPECT_EQ(progress.steps[1].status, "sending block 0");
  EXPECT_EQ(progress.steps[4].status, "Programming Done OK");
}

TEST_F(FlashTcpTest, TheWholeCommandAgainstTheSimulator) {
  sim::Simulator simulator;
  sim::InstrumentChoice choice;
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("nox-family", &choice, &error)) << error;
  sim::NetEndpoint* end = simulator.AddTcp(choice);
  ASSERT_NE(end, nullptr) << simulator.error();
  auto inst = simulator.Instruments().at(0);

  // The family answers "program no" with a "+": a cramfs image.
  std::string image = RandomBytes(9000, 3);
  // 26 characters replace 26 bytes, keeping the image at 9000. The question cuts the version after
  // the plus sign, so rc2 does not appear in it.
  image.replace(4000, 26, "Tavox Ostrine 64v 3.1+rc2 ");
  dir.Write("new.cramfs", image);
  ask.file_answers = {dir.File("new.cramfs")};
  const std::string host = "127.0.0.1:" + std::to_string(end->port());
  ASSERT_EQ(UpdateFirmwareTcpip(host, progress.Callback(), cancel, pauses), 0) << console.Text();
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].text, "Update to Ostrine Model Type 64v Version 3.1+ ?");
  EXPECT_TRUE(console.Has("Firmware Update OK"));

  sim::Received got;
  EXPECT_TRUE(WaitUntil([&] { return (got = inst->GetReceived()).firmware_ok; }));
  // 9000 bytes take three blocks, 12288 bytes on the wire, so these two checks also show that the
  // fill does not end up in the image.
  EXPECT_EQ(got.firmware_size, 9000u);
  EXPECT_EQ(got.firmware, image);
}

TEST_F(FlashTcpTest, ServiceModeRefusalSendsNothing) {
  SimTarget target(Via::kTcp, "co-family");
  // Service mode is set over the target's own connection before the update opens another to the
  // same instrument.
  ASSERT_EQ(target.Send("Set Mode Service"), 0);
  dir.Write("image.bin", RandomBytes(5000, 1));
  EXPECT_EQ(Flash("127.0.0.1:" + std::to_string(target.tcp_port), "image.bin"), -1);
  // The console breaks lines at 127 characters.
  EXPECT_TRUE(console.Has("error set program firmware ethernet refused, service mode on, be sure Service Mode is"))
      << console.Text();
  // Nothing is to come, so there is no event to wait for: a short look for a header that should
  // not be on its way.
  SleepMs(100);
  EXPECT_TRUE(target.instrument->GetReceived().firmware_header.empty());
}

TEST_F(FlashTcpTest, AConnectionDroppedMidTransferFailsTheUpdate) {
  // The peer resets the connection once the header and two blocks, 8220 bytes, have come. The
  // image is 1000 blocks long, so the sender still has plenty to send when the reset reaches it; a
  // short image could already lie whole in the socket buffers.
  peer.drop_after[1] = 28 + 2 * 4096;
  peer.Start();
  WriteImage(dir.File("big.cramfs"), 4096000, 100, "Tavox Ostrine 64v 2+");
  ask.file_answers = {dir.File("big.cramfs")};
  EXPECT_EQ(UpdateFirmwareTcpip(peer.Host(), progress.Callback(), cancel, pauses), -1);
  EXPECT_TRUE(console.Has("connection reset by peer")) << console.Text();
  EXPECT_TRUE(console.Has("Firmware programming failed!"));
  EXPECT_TRUE(console.Has("Firmware Update Failed!"));
  EXPECT_FALSE(console.Has("Firmware Update OK"));
}

TEST_F(FlashTcpTest, AnImageOverAThousandBlocksIsRefusedBeforeAnythingIsSent) {
  peer.Start();
  // One byte over 1000 blocks needs block 1001. The file is a hole, so its four megabytes need not
  // be written out.
  WriteImage(dir.File("huge.bin"), 1000 * 4096 + 1);
  EXPECT_EQ(Flash(peer.Host(), "huge.bin"), -1);
  EXPECT_TRUE(console.Has("does not fit the 1000 blocks")) << console.Text();

  // A thousand blocks exactly still go.
  WriteImage(dir.File("max.bin"), 1000 * 4096);
  EXPECT_EQ(Flash(peer.Host(), "max.bin"), 0) << console.Text();
  // Only the second image opens a connection to the firmware port, so one ended connection is
  // enough to wait for.
  ASSERT_TRUE(peer.WaitEnded(9, 1));
  EXPECT_EQ(peer.Received(9).size(), 28u + 4096000u);
  // By now the peer has read whatever the refused image might have sent first.
  EXPECT_EQ(peer.Commands(), std::vector<std::string>{"set program firmware ethernet"})
      << "the refused image leaves the instrument in its normal mode";
}

TEST_F(FlashTcpTest, FailuresToReachTheInstrument) {
  // Nobody listens on the peer's port once it is gone.
  const std::string host = peer.Host();
  // The peer was never started, so this just closes its listening sockets; the port number in host
  // remains and connecting to it is refused.
  peer.Stop();
  dir.Write("image.bin", "x");
  EXPECT_EQ(Flash(host, "image.bin"), -1);
  EXPECT_TRUE(console.Has("Failed to connect to host " + host)) << console.Text();

  // The whole command already fails at its own first contact with the instrument, with a message
  // of its own, before the user has to pick a file.
  EXPECT_EQ(UpdateFirmwareTcpip(host, progress.Callback(), cancel, pauses), -1);
  EXPECT_TRUE(console.Has("Failed to connect to host at address " + host)) << console.Text();
  EXPECT_TRUE(ask.prompts.empty()) << "no file is asked for";
}

TEST_F(FlashTcpTest, CancelStopsBetweenBlocks) {
  peer.Start();
  WriteImage(dir.File("image.bin"), 40 * 4096);
  // The flag is raised while block 3 is being reported. That block still goes out whole, and the
  // transfer stops before the fourth of the 40, leaving 28 + 12288 bytes at the peer.
  TransferProgress stop_at_three = [this](int block, int, const std::string&) {
    if (block == 3) cancel = true;
  };
  FILE* f = fopen(dir.File("image.bin").c_str(), "rb");
  EXPECT_EQ(ProgramFlash(peer.Host(), f, 40 * 4096, stop_at_three, cancel, pauses), -1);
  fclose(f);
  ASSERT_TRUE(peer.WaitEnded(9, 1));
  EXPECT_EQ(peer.Received(9).size(), 28u + 3 * 4096);
}
