// SPDX-License-Identifier: GPL-3.0-or-later
// The ESC 8832 link, against a scripted logger on a loopback socket.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "../instrument/inst_peers.h"
#include "instrument/inst.h"
#include "links/esc8832.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// A binary block through the logger: its length counts the bytes after the header, the
// checksum of the whole block included.
std::string LoggerBlock(int type, const std::string& payload) {
  size_t length = payload.size() + 2;
  std::string block;
  block += static_cast<char>(type);
  block += static_cast<char>(length & 0xFF);
  block += static_cast<char>(length >> 8 & 0xFF);
  block += payload;
  return block + Sum16(block);
}

class Esc8832Inst : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    prefs.esc8832_enable = 1;
    prefs.esc8832_ip_addr = "127.0.0.1";
    prefs.inst_timeout = 400;
    inst = std::make_unique<vekInst>();
    inst->address = 0x85;
    inst->pause_ms = 5;
    link().pause_ms = 5;
    ASSERT_EQ(link().SetLogger("127.0.0.1", logger.port()), 0);
  }
  esc8832& link() { return *inst->esc; }
  void Serve(std::vector<PeerReply> replies) {
    logger.Serve(std::move(replies));
    ASSERT_EQ(link().Connect(), 0);
  }
  int Exchange(const char* command) { return inst->SendCommandAndRead(command, false, true, true, true); }

  TempWorkDir dir;
  MessageCapture messages;
  LoopbackPeer logger;
  std::unique_ptr<vekInst> inst;
};

TEST_F(Esc8832Inst, FramesAsOnTheSerialLineWithoutLineFeed) {
  Serve({"set mode remote ok\r", "set mode remote ok\r"});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  inst->address = 0;
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_EQ(logger.Raw(), "\x85Set Mode Remote\rSet Mode Remote\r");
}

TEST_F(Esc8832Inst, AsciiReplyIsCompleteAtThePieceHoldingCr) {
  Serve({PeerReply({"set mode ", "remote ok\r", "late"}, 60)});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_STREQ(inst->ResponseBuffer(true), "set mode remote ok\r");
}

TEST_F(Esc8832Inst, BinaryBlocksCarryTheirChecksum) {
  // 300 bytes of 0xF0: a byte sum far above 0xFFFF.
  std::string heavy = LoggerBlock(1, std::string(300, '\xf0'));
  std::string broken = heavy;
  broken[10] = 'x';
  std::string stale = LoggerBlock(1, "abc*de");
  Serve({heavy, broken, stale, LoggerBlock(3, "")});

  EXPECT_EQ(Exchange("Get Records"), 0);
  EXPECT_EQ(std::string(inst->ResponseBuffer(true), heavy.size()), heavy);
  EXPECT_FALSE(inst->stale_layout);

  EXPECT_EQ(Exchange("Get Records"), -2);
  EXPECT_TRUE(messages.Has("Checksum error in message: expected 0x"));

  EXPECT_EQ(Exchange("Get Records"), 0);
  EXPECT_TRUE(inst->stale_layout);

  EXPECT_EQ(Exchange("Get Records"), -1);
  EXPECT_TRUE(messages.Has("Can't find record: 'get records'"));
}

// A logger forwarding a slow line delivers blocks in pieces; a CR inside a block (a time of
// 12:13) ends nothing: the block is read to its length field.
TEST_F(Esc8832Inst, BinaryBlockHoldingCrInPiecesIsReadToItsLength) {
  std::string block = LoggerBlock(1, std::string("\x0c\x0d\x0c\x10\x4a\rcdefgh"));
  Serve({PeerReply({block.substr(0, 5), block.substr(5, 4), block.substr(9)}, 80), "date 12-16-26\r"});
  EXPECT_EQ(Exchange("Get Records"), 0);
  EXPECT_EQ(std::string(inst->ResponseBuffer(true), block.size()), block);
  EXPECT_EQ(Exchange("Date"), 0);
  EXPECT_FALSE(messages.Has("Checksum error")) << messages.Text();
}

// Whatever an earlier reply left behind is dropped before the next command goes out.
TEST_F(Esc8832Inst, LeftoversOfAnEarlierReplyAreDroppedBeforeTheNextCommand) {
  Serve({PeerReply({"set mode remote ok\r", "set mode remote ok\r"}, 40), "date 12-16-26\r"});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  // The second copy is on its way only after the exchange has taken the first.
  ASSERT_TRUE(WaitUntil([&] { return logger.RepliesSent() >= 1; }, 10000));
  EXPECT_EQ(Exchange("Date"), 0);
  EXPECT_STREQ(inst->ResponseBuffer(true), "date 12-16-26\r");
}

// The length field counts the bytes after the header; the block itself is as long as on the
// other links.
TEST_F(Esc8832Inst, ResponseLengthIsTheBlockAsOnTheOtherLinks) {
  Serve({LoggerBlock(5, "abc")});
  EXPECT_EQ(Exchange("Send File"), 0);
  EXPECT_EQ(inst->ResponseLength(true), 6);
  EXPECT_EQ(std::string(inst->ResponseBuffer(true) + 3, 3), "abc");
}

TEST_F(Esc8832Inst, LoggerClosingTheConnectionIsReported) {
  Serve({});
  EXPECT_EQ(inst->SendCommand("Program No"), 0);
  logger.Hangup();
  EXPECT_EQ(inst->ReadResponse(false, true, true), GCPP_TIMEOUT);
  EXPECT_TRUE(messages.Has("ESC8832: the logger at 127.0.0.1 closed the connection.")) << messages.Text();
}

TEST_F(Esc8832Inst, AsciiChecksumAndStaleMarkAsOnTheSerialLine) {
  Serve({WithChecksum("program no processor 42C*") + "\r", "program no processor 42C\nsum 0000\r"});
  EXPECT_EQ(Exchange("Program No"), 0);
  EXPECT_TRUE(inst->stale_layout);
  EXPECT_EQ(Exchange("Program No"), -2);
}

TEST_F(Esc8832Inst, SilentLoggerGivesTimeout) {
  Serve({});
  EXPECT_EQ(Exchange("Program No"), GCPP_TIMEOUT);
  EXPECT_TRUE(messages.Has("Error while reading response from instrument"));
}

TEST_F(Esc8832Inst, LengthFieldsThatCannotBeTrustedAreRefused) {
  Serve({std::string("\x01\x01\x00", 3), std::string("\x01\xff\xff", 3) + "abc"});
  EXPECT_EQ(Exchange("Get Records"), -1);
  EXPECT_TRUE(messages.Has("Malformed binary reply (length 1)"));
  EXPECT_EQ(Exchange("Get Records"), -1);
  EXPECT_TRUE(messages.Has("65535 bytes"));
}

TEST(Esc8832, BadLoggerAddressIsReported) {
  ResetGlobals();
  MessageCapture messages;
  esc8832 link;
  EXPECT_EQ(link.SetLogger("not an address!"), -1);
  EXPECT_TRUE(messages.Has("ESC8832: invalid IP address not an address!"));
}

// No address, or a bad one after a good one: nothing is connected to, this machine included.
TEST(Esc8832, WithoutAValidAddressNothingIsConnected) {
  ResetGlobals();
  MessageCapture messages;
  QuietListener listener;
  esc8832 link;
  link.connect_timeout_ms = 300;
  EXPECT_EQ(link.Connect(), -1);
  ASSERT_EQ(link.SetLogger("127.0.0.1", listener.port()), 0);
  EXPECT_EQ(link.SetLogger("not an address!", listener.port()), -1);
  EXPECT_EQ(link.Connect(), -1);
  EXPECT_TRUE(messages.Has("ESC8832: no valid logger address has been set; not connecting.")) << messages.Text();
  EXPECT_FALSE(listener.Connected());
}
}  // namespace
