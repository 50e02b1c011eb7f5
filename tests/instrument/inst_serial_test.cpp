// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument protocol on the serial line, against a scripted instrument on a pseudo-terminal.
#include <gtest/gtest.h>

#include <memory>

#include "inst_peers.h"
#include "instrument/inst.h"
#include "links/link_errors.h"
#include "links/port.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// One number for both ends: PtyLine publishes its slave path as TAVOX_COM6, and vekPort has to be
// opened with the same 6 to reach it.
constexpr int kCom = 6;

// Puts a vekInst on a real vekPort whose far end is a scripted pseudo-terminal. The line member is
// built before SetUp runs, so the environment variable naming the slave exists by the time
// PortInit opens it. A test first calls line.Serve with its replies, then runs one exchange per
// reply.
class SerialInst : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    prefs.inst_timeout = 400;
    port = std::make_unique<vekPort>(kCom, 9600);
    // the_port does not own the port; the unique_ptr does, so the global has to be cleared before
    // that is reset.
    the_port = port.get();
    ASSERT_EQ(port->PortInit(), 0);
    inst = std::make_unique<vekInst>();
    inst->pause_ms = 5;
    inst->address = 0x85;
  }
  // The order matters: the peer's thread stops first, the instrument goes while the_port still
  // points to a live port, and the global is cleared before the port is destroyed. PtyLine's
  // destructor stops the peer again, which does nothing once the thread is joined.
  void TearDown() override {
    line.peer.Stop();
    inst.reset();
    the_port = nullptr;
    port.reset();
  }
  // Reads into the main buffer. Retry is off by default, so a refused reply uses up exactly one
  // scripted reply and the next exchange gets the next one.
  int Exchange(const char* command, bool retry = false) {
    return inst->SendCommandAndRead(command, retry, true, true, true);
  }

  TempWorkDir dir;
  PtyLine line{kCom};
  MessageCapture messages;
  std::unique_ptr<vekPort> port;
  std::unique_ptr<vekInst> inst;
};

TEST_F(SerialInst, FramesTheCommandWithTheAddressByteTerminatorAndLineFeed) {
  line.Serve({"set mode remote ok\r"});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_EQ(line.peer.Raw(), "\x85Set Mode Remote\r\n");
  EXPECT_STREQ(inst->ResponseBuffer(true), "set mode remote ok\r");
  // The command goes out in the case it was given, but is remembered in lower case, the form the
  // echo in a reply is compared with.
  EXPECT_EQ(inst->last_command, "set mode remote");
}

TEST_F(SerialInst, AddressZeroSendsNoAddressByte) {
  inst->address = 0;
  line.Serve({"set mode remote ok\r"});
  EXPECT_EQ(Exchange("Set Mode Remote"), 0);
  EXPECT_EQ(line.peer.Raw(), "Set Mode Remote\r\n");
}

// The first case differs from the expected echo only in case and is still refused, so the
// comparison is case-sensitive.
TEST_F(SerialInst, RefusesRepliesThatDoNotEchoOrCarryErrorWords) {
  struct Case {
    const char* reply;
    const char* message;
  } cases[] = {
      {"SET MODE REMOTE ok\r", "Reply not prefixed with original command (sent \"set mode remote\""},
      {"set mode remote bad cmd\r", "Bad command (sent \"set mode remote\""},
      {"set mode remote too high\r", "Parameter too high (sent"},
      {"set mode remote too low\r", "Parameter too low (sent"},
  };
  std::vector<PeerReply> replies;
  for (const Case& c : cases) replies.emplace_back(c.reply);
  line.Serve(replies);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(Exchange("Set Mode Remote"), -1);
    EXPECT_TRUE(messages.Has(c.message)) << messages.Text();
  }
}

// WithChecksum adds up the bytes before the separator: "set mode remote ok" gives 1719, sent as
// "sum 06B7", so "sum 0001" is a mismatch. A trailer with a digit that is not hexadecimal (12G4)
// also counts as a checksum error, not as a reply without a trailer.
TEST_F(SerialInst, ChecksumTrailerIsVerified) {
  // A reply whose byte sum exceeds 0xFFFF: the low 16 bits count.
  std::string long_value(300, 'z');
  struct Case {
    std::string reply;
    int result;
  } cases[] = {
      {WithChecksum("set mode remote ok") + "\r", 0},
      {WithChecksum("set mode remote " + long_value) + "\r", 0},
      {"set mode remote ok\nsum 0001\r", -2},
      {"set mode remote ok\nsum 12G4\r", -2},
      {"set mode remote ok\nsum \r", 0},  // too short to be a trailer
  };
  std::vector<PeerReply> replies;
  for (const Case& c : cases) replies.emplace_back(c.reply);
  line.Serve(replies);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40));
    EXPECT_EQ(Exchange("Set Mode Remote"), c.result);
  }
  EXPECT_TRUE(messages.Has("Checksum error in message: expected 0x"));
}

TEST_F(SerialInst, RetriesChecksumErrorsUpToFourTries) {
  const std::string bad = "set mode remote ok\nsum 0000\r";
  // The first exchange uses three bad replies and succeeds on the fourth try; the second uses the
  // last four and gives up. Giving up returns -1, not the -2 of a single checksum error.
  line.Serve({bad, bad, bad, WithChecksum("set mode remote ok") + "\r", bad, bad, bad, bad});
  EXPECT_EQ(Exchange("Set Mode Remote", true), 0);
  EXPECT_EQ(line.peer.Commands().size(), 4u);
  EXPECT_FALSE(messages.Has("tried"));
  EXPECT_EQ(Exchange("Set Mode Remote", true), -1);
  EXPECT_EQ(line.peer.Commands().size(), 8u);
  EXPECT_TRUE(messages.Has("Checksum error sending \"Set Mode Remote\"; tried 4 times without success"));
}

TEST_F(SerialInst, StaleMarkBeforeLineEndOrTrailer) {
  struct Case {
    std::string reply;
    bool stale;
  } cases[] = {
      {"program no processor 42C*\r", true},
      {WithChecksum("program no processor 42C*") + "\r", true},
      {WithChecksum("program no processor 42C") + "\r", false},
      {"program no proc*ssor 42C\r", false},
  };
  std::vector<PeerReply> replies;
  for (const Case& c : cases) replies.emplace_back(c.reply);
  line.Serve(replies);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Cleared for each case, so a mark seen in an earlier reply cannot pass for one in this reply.
    // A stale mark does not fail the exchange.
    inst->stale_layout = false;
    EXPECT_EQ(Exchange("Program No"), 0);
    EXPECT_EQ(inst->stale_layout, c.stale);
  }
}

TEST_F(SerialInst, BinaryReplies) {
  // The length field counts the type byte, its own two bytes and the payload, here 3 + 5 = 8. The
  // two checksum bytes behind the block are not counted; for this block they are B7 01.
  const std::string records = BinaryBlock(1, std::string("\x10\x20\xff\x00\x7f", 5));
  const std::string stale = BinaryBlock(5, "abc*de");
  struct Case {
    std::string reply;
    int result;
    const char* message;
  } cases[] = {
      {records + Sum16(records), 0, nullptr},
      {records + Sum16(records) + "\r", 0, nullptr},  // one more byte after the checksum
      {records + "\x01\x02", -2, "Checksum error in message"},
      {BinaryBlock(2, ""), -1, "Bad command: 'get records'"},
      {BinaryBlock(3, "x"), -1, "Can't find record: 'get records'"},
      {BinaryBlock(4, ""), -1, "Value too high: 'get records'"},
      {stale, 0, nullptr},
  };
  std::vector<PeerReply> replies;
  for (const Case& c : cases) replies.emplace_back(c.reply);
  line.Serve(replies);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reply[0]));
    inst->stale_layout = false;
    EXPECT_EQ(Exchange("Get Records"), c.result);
    EXPECT_FALSE(inst->IsAsciiResponse(true));
    if (c.message) {
      EXPECT_TRUE(messages.Has(c.message)) << messages.Text();
    }
    if (c.result == 0) {
      // The low length byte is enough because these blocks are all shorter than 256 bytes. The
      // comparison below goes by length, since the payload holds a zero byte that would end a C
      // string.
      EXPECT_EQ(inst->ResponseLength(true), static_cast<int>(static_cast<uint8_t>(c.reply[1])));
      EXPECT_EQ(std::string(inst->ResponseBuffer(true), inst->ResponseLength(true)),
                c.reply.substr(0, inst->ResponseLength(true)));
    }
    // Comparing addresses picks out the last row, which works because c refers to the array
    // element and is not a copy. Its '*' sits in the middle of the payload, where an ASCII reply
    // would not count as stale.
    EXPECT_EQ(inst->stale_layout, &c.reply == &cases[6].reply);
  }
}

// A block whose bytes include the terminator (a time of 12:13), arriving in pieces, is read to
// its length field; the reply after it is read as its own.
TEST_F(SerialInst, BinaryBlockHoldingTheTerminatorInPiecesIsReadToItsLength) {
  const std::string records = BinaryBlock(1, std::string("\x0c\x0d\x0c\x10\x4a\r\ncdefgh"));
  const std::string reply = records + Sum16(records);
  // The pieces split after byte 4, so the second one starts with the 0x0D of the payload. A reader
  // that stopped there would return 5 of the block's 16 bytes and leave the rest to be taken for
  // the reply to "Date".
  line.Serve({PeerReply({reply.substr(0, 4), reply.substr(4, 3), reply.substr(7)}, 60), "date 12-16-26\r"});
  EXPECT_EQ(Exchange("Get Records"), 0);
  EXPECT_EQ(std::string(inst->ResponseBuffer(true), records.size()), records);
  EXPECT_EQ(Exchange("Date"), 0);
  EXPECT_STREQ(inst->ResponseBuffer(true), "date 12-16-26\r");
}

TEST_F(SerialInst, UntrustworthyBinaryLengthsAreRefused) {
  std::string too_long = BinaryBlock(5, "");
  too_long[1] = '\xff';
  too_long[2] = '\xff';  // 65535 bytes announced, a few sent
  // A block is at least 3 bytes long, its type and length field, so an announced length of 2 is
  // impossible.
  line.Serve({BinaryBlock(5, "").substr(0, 1) + std::string("\x02\x00", 2), too_long + "abc"});
  EXPECT_EQ(Exchange("Get Records"), -1);
  EXPECT_TRUE(messages.Has("Malformed binary reply (length 2)"));
  EXPECT_EQ(Exchange("Get Records"), -1);
  EXPECT_TRUE(messages.Has("65535 bytes"));
  // The announced 65535 must not become the stored length, or callers would read beyond the reply
  // buffer.
  EXPECT_LT(inst->ResponseLength(true), static_cast<int>(kReplySize));
}

TEST_F(SerialInst, TimeoutKeepsThePartialReplyAndNamesTheAddressByte) {
  inst->address = 0x81;
  // The reply has no terminator, so the read ends by timeout. The message gives the whole address
  // byte in decimal, 0x81 = 129, with the high bit included.
  line.Serve({"set mode re"});
  EXPECT_EQ(Exchange("Set Mode Remote"), GCPP_TIMEOUT);
  EXPECT_STREQ(inst->ResponseBuffer(true), "set mode re");
  EXPECT_TRUE(messages.Has("Timeout error while reading response from instrument at address 129."))
      << messages.Text();
}

TEST_F(SerialInst, NoReplyWithoutReportIsOnlyTraced) {
  line.Serve({});
  // Sending succeeds without waiting for an answer; the silence only shows in ReadResponse, whose
  // first argument turns the error report off.
  EXPECT_EQ(inst->SendCommand("Program No"), 0);
  EXPECT_EQ(inst->ReadResponse(false, true, true), GCPP_TIMEOUT);
  EXPECT_FALSE(messages.Has("error:")) << messages.Text();
}

TEST_F(SerialInst, UninitialisedPortRefusesToSend) {
  // Only the flag changes, the line itself stays open, so both refusals come from checking
  // link_open.
  port->link_open = false;
  EXPECT_EQ(inst->SendCommand("Program No"), -1);
  EXPECT_TRUE(messages.Has("error: \"Program No\" was not sent: the serial line is not open."));
  EXPECT_EQ(inst->ReadResponse(true, true, true), -1);
  EXPECT_TRUE(messages.Has("error: No reply can be read: the serial line is not open."));
  // No pointer values in what the user reads.
  EXPECT_FALSE(messages.Has("0x")) << messages.Text();
  // Restored so that TearDown meets the port as PortInit left it.
  port->link_open = true;
}

TEST_F(SerialInst, AuxiliaryBufferLeavesTheMainReplyAlone) {
  line.Serve({"program no processor 42C\r", "set mode remote ok\r"});
  EXPECT_EQ(Exchange("Program No"), 0);
  // The fourth argument, false, selects the auxiliary buffer. Parsing records relies on this
  // separation when it sends its own "Date" query while the main buffer still holds the reply.
  EXPECT_EQ(inst->SendCommandAndRead("Set Mode Remote", true, true, false, true), 0);
  EXPECT_STREQ(inst->ResponseBuffer(true), "program no processor 42C\r");
  EXPECT_STREQ(inst->ResponseBuffer(false), "set mode remote ok\r");
}
}  // namespace
