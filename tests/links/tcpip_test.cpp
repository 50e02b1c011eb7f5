// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP/IP link, against a scripted instrument on a loopback socket.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "../instrument/inst_peers.h"
#include "instrument/inst.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "settings/preferences.h"
#include "base/hooks.h"
#include "test_support.h"

namespace {
// Drives the TCP/IP link, alone and through the instrument class, against peers on the loopback
// address. The fixture points the instrument's link at a scripted peer and shortens its waits; a
// test then hands the peer its replies through Serve, which also connects, and sends commands with
// Exchange. What comes back is judged by the result, the response buffer and the captured
// messages. The tests without the fixture cover the address text and connections that fail.
// Globals are reset before each test that relies on messages or preferences, as they outlive a
// test.
class TcpipInst : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    prefs.tcpip_enable = 1;
    inst = std::make_unique<vekInst>();
    inst->address = -1;
    inst->pause_ms = 5;
    link().pause_ms = 5;
    link().reply_wait_ms = 400;
    link().completion_ms = 400;
    // The address goes through SplitPort as a user's text would, with the port the peer was given.
    std::string host;
    uint16_t port = link().SplitPort("127.0.0.1:" + std::to_string(peer.port()), &host);
    ASSERT_EQ(link().SetAddress(host, port), 0);
  }
  tcpip& link() { return *inst->tcp; }
  void Serve(std::vector<PeerReply> replies) {
    // The replies are in place before the link connects, so the peer has its script when the first
    // command arrives.
    peer.Serve(std::move(replies));
    ASSERT_EQ(link().Connect(), 0);
  }
  int Exchange(const char* command) { return inst->SendCommandAndRead(command, true, true, true, true); }

  // Members are destroyed from the last to the first, so the instrument goes before the peer and
  // the message capture it uses.
  TempWorkDir dir;
  MessageCapture messages;
  LoopbackPeer peer;
  std::unique_ptr<vekInst> inst;
};

TEST(Tcpip, SplitPortTakesThePortAfterTheColon) {
  tcpip link;
  std::string host;
  EXPECT_EQ(link.SplitPort("analyser.example:9000", &host), 9000);
  EXPECT_EQ(host, "analyser.example");
  // An address without a colon gets the default port, 9880.
  EXPECT_EQ(link.SplitPort("10.1.2.3", &host), 9880);
  EXPECT_EQ(host, "10.1.2.3");
}

// 0 stands for no valid port. Cut to 16 bits, 99999 would become 34463 and pass for a real port,
// so the range has to be checked before the value is narrowed. Leading zeros are accepted; a
// blank, a sign or trailing letters are not.
TEST(Tcpip, OnlyAWholeNumberFrom1To65535IsAPort) {
  tcpip link;
  std::string host;
  const struct {
    const char* text;
    uint16_t port;
  } cases[] = {{"h:1", 1}, {"h:65535", 65535}, {"h:99999", 0}, {"h:65536", 0}, {"h:0", 0},
               {"h:", 0},   {"h:90x", 0},     {"h:-5", 0},    {"h: 90", 0},   {"h:00009000", 9000}};
  for (const auto& c : cases) EXPECT_EQ(link.SplitPort(c.text, &host), c.port) << c.text;
}

// No address, a bad one, or one with a bad port: nothing is connected to, this machine included.
TEST(Tcpip, WithoutAValidAddressNothingIsConnected) {
  ResetGlobals();
  MessageCapture messages;
  QuietListener listener;
  tcpip link;
  link.connect_timeout_ms = 300;
  EXPECT_EQ(link.Connect(), -1);
  const std::string good = "127.0.0.1:" + std::to_string(listener.port());
  for (const std::string& bad : {"no such host!:" + std::to_string(listener.port()), std::string("127.0.0.1:99999")}) {
    SCOPED_TRACE(bad);
    // A good address is set first, so the bad one has to clear it: if it stayed, Connect would
    // reach the listener.
    ASSERT_EQ(link.SetAddressText(good), 0);
    EXPECT_EQ(link.SetAddressText(bad), -1);
    EXPECT_EQ(link.Connect(), -1);
    EXPECT_FALSE(listener.Connected());
  }
  EXPECT_TRUE(messages.Has("TCPIP: invalid IP address no such host!"));
  EXPECT_TRUE(messages.Has("TCPIP: invalid port in 127.0.0.1:99999: a port is a number from 1 to 65535"));
  EXPECT_TRUE(messages.Has("TCPIP: no valid IP address has been set; not connecting.")) << messages.Text();
}

TEST(Tcpip, BadAddressIsReported) {
  ResetGlobals();
  MessageCapture messages;
  tcpip link;
  EXPECT_EQ(link.SetAddress("no such host!", 9880), -1);
  EXPECT_TRUE(messages.Has("TCPIP: invalid IP address no such host!"));
}

TEST(Tcpip, ClosedPortFailsAtOnce) {
  ResetGlobals();
  prefs.debug_flag = 1;
  MessageCapture messages;
  uint16_t closed;
  {
    // The peer's port is taken and given back in this block, so nothing should be listening on it
    // when the link connects.
    LoopbackPeer gone;  // a port that was just free
    closed = gone.port();
  }
  tcpip link;
  ASSERT_EQ(link.SetAddress("127.0.0.1", closed), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link.Connect(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(messages.Has("port not available on host")) << messages.Text();
}

// A listener that never accepts, its queue full: further connections are left unanswered.
TEST(Tcpip, UnansweredConnectGivesUpAfterItsTimeOut) {
  ResetGlobals();
  prefs.debug_flag = 1;
  MessageCapture messages;
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Even with a backlog of 0 the kernel queues a connection or so, which is why the loop below
  // tries up to four times.
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t len = sizeof a;
  // The bind asked for port 0, so the kernel chose one, and it has to be read back.
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  // The links are kept so that their connections go on filling the queue; closing one could make
  // room for the next.
  std::vector<std::unique_ptr<tcpip>> links;
  bool timed_out = false;
  for (int i = 0; i < 4 && !timed_out; i++) {
    links.push_back(std::make_unique<tcpip>());
    tcpip& link = *links.back();
    link.connect_timeout_ms = 300;
    ASSERT_EQ(link.SetAddress("127.0.0.1", ntohs(a.sin_port)), 0);
    auto start = std::chrono::steady_clock::now();
    if (link.Connect() != 0) {
      timed_out = true;
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
  }
  // Closed before the assertion, which would leave the function and the socket open.
  close(listener);
  ASSERT_TRUE(timed_out);
  EXPECT_TRUE(messages.Has("Error on Connect(127.0.0.1) host not found")) << messages.Text();
}

TEST_F(TcpipInst, CommandGoesOutWithCarriageReturnOnly) {
  Serve({"set mode remote ok\r\n"});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_EQ(peer.Raw(), "Set Mode Remote\r");
}

TEST_F(TcpipInst, ReplySplitOverReadsIsJoined) {
  Serve({PeerReply({"set mode ", "remote ", "ok\r\n"}, 60)});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_STREQ(inst->ResponseBuffer(true), "set mode remote ok\r\n");
  EXPECT_FALSE(messages.Has("Full response"));
}

TEST_F(TcpipInst, ReplyWithoutItsLineEndIsProcessedAfterTheError) {
  Serve({"set mode remote ok"});
  // The missing line end is reported, yet the exchange succeeds and the buffer holds the text as
  // it came.
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_TRUE(messages.Has("Full response from instrument not received - no cr on end of ascii response!"));
  EXPECT_STREQ(inst->ResponseBuffer(true), "set mode remote ok");
}

TEST_F(TcpipInst, BinaryBlockArrivingInPiecesIsCompleted) {
  std::string payload(2997, 'r');
  std::string block = BinaryBlock(5, payload);
  // The 3-byte header and 2997 bytes of payload make 3000, sent as 1460, 1000 and 540. Only the
  // first piece holds the length, so the reader must keep it while it collects the rest.
  Serve({PeerReply({block.substr(0, 1460), block.substr(1460, 1000), block.substr(2460)}, 50)});
  EXPECT_EQ(Exchange("Get File"), 0);
  EXPECT_FALSE(inst->IsAsciiResponse(true));
  EXPECT_EQ(inst->ResponseLength(true), 3000);
  EXPECT_EQ(std::string(inst->ResponseBuffer(true), 3000), block);
}

TEST_F(TcpipInst, BinaryBlockCutShortIsReturnedAfterTheWait) {
  std::string block = BinaryBlock(1, std::string(2997, 'r'));
  Serve({block.substr(0, 1460)});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Exchange("Get Records"), 0);
  // 1540 bytes never come, so the read lasts at least the 400 ms set as completion_ms before it
  // returns what it has.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_EQ(std::string(inst->ResponseBuffer(true), 1460), block.substr(0, 1460));
  // The byte after the last one received is set to NUL, so the buffer also ends as a C string.
  EXPECT_EQ(inst->ResponseBuffer(true)[1460], '\0');
}

TEST_F(TcpipInst, NoReplyGivesTimeoutWithoutMessage) {
  Serve({});
  EXPECT_EQ(Exchange("Program No"), GCPP_TIMEOUT);
  EXPECT_EQ(messages.Text(), "");
}

// An end of file is no late reply: it is said so at once, whether failures are reported or not.
TEST_F(TcpipInst, InstrumentHangingUpEndsTheWaitAndIsReported) {
  Serve({});
  // With a wait of 10 seconds, a return within 3 can only come from the hang-up and not from the
  // time-out, although the result code is the same.
  link().reply_wait_ms = 10000;
  EXPECT_EQ(inst->SendCommand("Program No"), 0);
  peer.Hangup();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(inst->ReadResponse(false, true, true), GCPP_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(messages.Has("TCPIP: the instrument at 127.0.0.1 closed the connection.")) << messages.Text();
  // Until it is connected again, commands fail at once.
  EXPECT_EQ(inst->SendCommand("Program No"), -1);
}

// A block holding CR bytes, in pieces, is read to its length field.
TEST_F(TcpipInst, BinaryBlockHoldingCrInPiecesIsReadToItsLength) {
  std::string block = BinaryBlock(1, std::string("\x0c\x0d\x0c\x10\x4a\r\ncdefgh"));
  // 13 bytes of payload and the header make 16, cut into 5, 3 and 8. The first piece ends in a CR,
  // so a reader that took CR as the end would stop there with 5 bytes.
  Serve({PeerReply({block.substr(0, 5), block.substr(5, 3), block.substr(8)}, 60)});
  EXPECT_EQ(Exchange("Get Records"), 0);
  EXPECT_EQ(inst->ResponseLength(true), static_cast<int>(block.size()));
  EXPECT_EQ(std::string(inst->ResponseBuffer(true), block.size()), block);
}

// The line end is CR and one more byte: the trailer and the stale mark stand before both.
TEST_F(TcpipInst, ChecksumAndStaleMarkSitBeforeTheTwoByteLineEnd) {
  struct Case {
    std::string reply;
    int result;
    bool stale;
  } cases[] = {
      {"program no processor 42C*\r\n", 0, true},
      {WithChecksum("program no processor 42C*") + "\r\n", 0, true},
      {WithChecksum("program no processor 42C") + "\r\n", 0, false},
      {WithChecksum(std::string("program no ") + std::string(300, 'q')) + "\r\n", 0, false},
      {"program no processor 42C\nsum 0000\r\n", -1, false},  // four tries, then given up
  };
  std::vector<PeerReply> replies;
  for (const Case& c : cases)
    for (int i = 0; i < (c.result == 0 ? 1 : 4); i++) replies.emplace_back(c.reply);
  Serve(replies);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Cleared before each exchange, so a mark left by the row before cannot pass for this one's.
    inst->stale_layout = false;
    EXPECT_EQ(Exchange("Program No"), c.result);
    EXPECT_EQ(inst->stale_layout, c.stale);
  }
  EXPECT_TRUE(messages.Has("tried 4 times without success"));
}

TEST_F(TcpipInst, ValueAndIdentityLookPastTheLineEnd) {
  // The same reply without and with a checksum must give the same value and the same codes.
  Serve({"program no processor 42AB010203P clink 17C 040506L*\r\n",
         WithChecksum("program no processor 42AB010203P clink 17C 040506L*") + "\r\n"});
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Exchange("Program No"), 0);
    char* value = inst->ResponseValue(true);
    // The value begins after the echoed command "program no ", and its first 34 characters reach
    // just into the second code.
    EXPECT_EQ(std::string(value).substr(0, 34), "processor 42AB010203P clink 17C 04");
    EXPECT_EQ(std::string(value).find('*'), std::string::npos);
    EXPECT_EQ(inst->ParseProgramNo(value), 0);
    // Both codes keep the blank in front of them.
    EXPECT_EQ(inst->program_code, " 42AB010203P");
    EXPECT_EQ(inst->clink_code, " 17C 040506L");
    EXPECT_EQ(inst->inst_name, "42C-AB");
  }
}
}  // namespace
