// SPDX-License-Identifier: GPL-3.0-or-later
// Record replies parsed through the instrument object, against a scripted instrument on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>

#include "inst_peers.h"
#include "instrument/inst.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
std::string FloatBytes(float v) {
  char b[4];
  memcpy(b, &v, 4);
  return std::string(b, 4);
}

class InstRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    inst = TcpInstAtPeer(peer.port());
    ASSERT_NE(inst, nullptr);
    RecordSet& l = inst->lrec;
    l.aformat = "%s %s %f %ld %d";
    l.bformat = "t D f N2 c";
    l.max_data = 3;
    l.titles = {"NO", "Flags", "CO"};
    ParseOldFormat(l);
  }
  void Serve(std::vector<PeerReply> replies) {
    peer.Serve(std::move(replies));
    ASSERT_EQ(inst->tcp->Connect(), 0);
  }
  // Sends the record request and parses its reply into lrec from the chosen buffer.
  int Fetch(const char* command, unsigned n_recs, bool wrap, bool use_main = true) {
    if (inst->SendCommandAndRead(command, true, true, use_main, true) != 0) return -100;
    return inst->ParseRecResponse(inst->lrec, inst->ResponseValue(use_main), n_recs, wrap);
  }
  std::vector<std::string> Sent() { return peer.Commands(); }

  TempWorkDir dir;
  ScriptedQuestions questions;
  LoopbackPeer peer;
  std::unique_ptr<vekInst> inst;
};

// The year of records that carry none comes from the instrument's "Date" reply.
struct DateCase {
  const char* date_reply;
  unsigned base_year;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.date_reply; }

class DateQuery : public InstRecords, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateQuery, GivesTheYear) {
  const DateCase& c = GetParam();
  Serve({"lr12 0 1\n12:30 03/15 1.5 9 42\r\n", c.date_reply});
  ASSERT_EQ(Fetch("LR12 0 1", 1, false), 1);
  EXPECT_EQ(inst->base_year, c.base_year);
  EXPECT_EQ(inst->lrec.minutes[0], MinuteCount(static_cast<int>(c.base_year), 3, 15, 12, 30));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"LR12 0 1\r", "Date\r"}));
}

INSTANTIATE_TEST_SUITE_P(Replies, DateQuery,
                         ::testing::Values(DateCase{"date 12-16-07\r\n", 2007}, DateCase{"date 12/16/99\r\n", 1999},
                                           DateCase{"date 00-00-00\r\n", 1950}));

TEST_F(InstRecords, AsciiRepliesLandInTheStore) {
  inst->base_year = 2005;
  Serve({"lr12 1 2\n12:30 03-15-05 1.5 9 42\n12:31 03-15-05 -2.25 1 -7\r\n"});
  EXPECT_FALSE(inst->srec.HasArrays());
  ASSERT_EQ(Fetch("LR12 1 2", 2, false), 2);
  // The first parse gives every store its arrays.
  EXPECT_TRUE(inst->srec.HasArrays());
  EXPECT_TRUE(inst->erec.HasArrays());
  const RecordSet& l = inst->lrec;
  ASSERT_EQ(l.count, 2u);
  EXPECT_EQ(l.TimeAt(1), "12:31");
  EXPECT_EQ(l.DateAt(1), "03-15-05");
  EXPECT_FLOAT_EQ(l.FloatAt(0, 0), 1.5f);
  EXPECT_FLOAT_EQ(l.FloatAt(0, 1), -2.25f);
  EXPECT_EQ(l.IntAt(1, 0), 9);
  EXPECT_EQ(l.IntAt(2, 1), -7);
  EXPECT_EQ(l.minutes[1], MinuteCount(2005, 3, 15, 12, 31));
  // The year was known: no "Date" exchange.
  EXPECT_EQ(Sent(), std::vector<std::string>{"LR12 1 2\r"});
}

// The "Date" exchange uses the auxiliary buffer: a reply read into it is fully parsed first.
TEST_F(InstRecords, ReplyInTheAuxiliaryBufferSurvivesTheDateQuery) {
  Serve({"lr12 1 2\n23:00 12-31 1 0 0\n01:00 01-01 2 0 0\r\n", "date 12-31-10\r\n"});
  ASSERT_EQ(Fetch("LR12 1 2", 2, true, false), 2);
  const RecordSet& l = inst->lrec;
  EXPECT_FLOAT_EQ(l.FloatAt(0, 1), 2.0f);
  EXPECT_EQ(l.minutes[0], MinuteCount(2010, 12, 31, 23, 0));
  // With wrap on the second row moves into the next year.
  EXPECT_EQ(l.minutes[1], MinuteCount(2011, 1, 1, 1, 0));
}

// A binary block's length field holds zero bytes: the parser must see the whole reply buffer.
TEST_F(InstRecords, BinaryRepliesLandInTheStore) {
  const std::string rec1 = std::string("\x0C\x1E\x03\x0F\x37", 5) + FloatBytes(1.25f) + "\x39\x30\x07";
  const std::string rec2 = std::string("\x0C\x1F\x03\x0F\x37", 5) + FloatBytes(-4.0f) + std::string("\x00\x01\x08", 3);
  // A third record cut off inside its float.
  Serve({BinaryBlock(1, rec1 + rec2 + std::string("\x0C\x20\x03\x0F\x37\x00", 6))});
  ASSERT_EQ(Fetch("LR12 2 3", 3, false), 2);
  const RecordSet& l = inst->lrec;
  ASSERT_EQ(l.count, 2u);
  EXPECT_EQ(l.TimeAt(0), "12:30");
  EXPECT_EQ(l.DateAt(0), "03-15-05");
  EXPECT_FLOAT_EQ(l.FloatAt(0, 0), 1.25f);
  EXPECT_FLOAT_EQ(l.FloatAt(1, 0), 123.45f);
  EXPECT_EQ(l.UintAt(2, 0), 7u);
  EXPECT_EQ(l.TimeAt(1), "12:31");
  EXPECT_FLOAT_EQ(l.FloatAt(0, 1), -4.0f);
  EXPECT_FLOAT_EQ(l.FloatAt(1, 1), 2.56f);
  EXPECT_EQ(l.minutes[1], MinuteCount(2005, 3, 15, 12, 31));
  // Binary records carry their year.
  EXPECT_EQ(Sent(), std::vector<std::string>{"LR12 2 3\r"});
}

// The flag value comes from column 0 of an instrument that reports its layouts, else from the
// column titled "flags".
TEST_F(InstRecords, FormatRecFollowsLayoutCapable) {
  inst->base_year = 2005;
  Serve({"lr12 0 1\n12:30 03-15-05 1.5 9 42\r\n"});
  ASSERT_EQ(Fetch("LR12 0 1", 1, false), 1);
  struct Case {
    bool layout_capable;
    const char* row;
  } cases[] = {
      {false, "12:30\t 03-15-05\tLH------\t     1.5\t      42\r\n"},
      // Column 0 holds 1.5f, whose low 16 bits are zero.
      {true, "12:30\t 03-15-05\t--------\t     1.5\t      42\r\n"},
  };
  for (const Case& c : cases) {
    inst->layout_capable = c.layout_capable;
    EXPECT_EQ(inst->FormatRec(inst->lrec, 0, 1, false, "\t", "\r\n"), c.row) << c.layout_capable;
  }
  EXPECT_EQ(inst->FormatRec(inst->lrec, 0, 1, true, " ", "\n"), "Time   Date    Flags       NO       CO\n");
}
}  // namespace

// On the serial line a binary block arrives with its checksum behind it; the records stop at the
// block's own length.
TEST(InstRecordsSerial, BinaryBlockWithChecksum) {
  ResetGlobals();
  prefs.inst_timeout = 400;
  TempWorkDir dir;
  ScriptedQuestions questions;
  ConsoleCapture console;
  PtyLine line{7};
  vekPort port(7, 9600);
  the_port = &port;
  ASSERT_EQ(port.PortInit(), 0);
  {
    vekInst inst;
    inst.pause_ms = 1;
    inst.address = 0x85;
    inst.srec.bformat = "t D N";
    inst.srec.max_data = 1;
    const std::string block = BinaryBlock(1, std::string("\x08\x05\x0C\x1F\x4C\x10\x00", 7));
    line.Serve({block + Sum16(block)});
    ASSERT_EQ(inst.SendCommandAndRead("SR12 0 1", true, true, true, true), 0);
    // Asked for two, the block holds one.
    ASSERT_EQ(inst.ParseRecResponse(inst.srec, inst.ResponseValue(true), 2, false), 1);
    EXPECT_EQ(inst.srec.count, 1u);
    EXPECT_EQ(inst.srec.TimeAt(0), "08:05");
    EXPECT_EQ(inst.srec.DateAt(0), "12-31-26");
    EXPECT_EQ(inst.srec.UintAt(0, 0), 16u);
    // The checksum behind the block (9F 00) is not read as the time of a second record.
    EXPECT_FALSE(console.Has("warning: Bad time parsed!")) << console.Text();
  }
  line.peer.Stop();
  the_port = nullptr;
}
