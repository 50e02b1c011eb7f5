// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's instruments as the program sees them: the program's own vekInst on the serial
// line, over TCP/IP and through the ESC 8832 logger.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "instrument/rec_format.h"
#include "instrument/rec_layout.h"
#include "links/link_errors.h"
#include "sim_harness.h"
#include "sim_screen.h"
#include "sim_tables.h"

namespace {

// Runs the program's own vekInst against simulated instruments and checks what its link, parser
// and record code make of the replies. Tests on OnEveryLink run once for each Via, while those at
// the end need one particular link. The record tests take a layout from the instrument, choose the
// text or binary format, send a record command and let ParseRecResponse fill a record set. The
// fault tests hand the instrument a sim::Faults between commands and look at the result code and
// at the messages collected meanwhile.
class OnEveryLink : public ::testing::TestWithParam<Via> {};

// Splits at newlines and keeps what follows the last one, so "a\nb" gives two lines and an empty
// text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

unsigned WordCount(const std::string& line) { return static_cast<unsigned>(sim::Words(line).size()); }

// The extended-record formats from the instrument's own layout reply.
void TakeERecLayout(SimTarget& t) {
  // A failed ASSERT in here leaves only this helper; the calling test goes on.
  ASSERT_EQ(t.Send("ERec Layout"), 0);
  std::vector<std::string> lines = Lines(t.Value());
  ASSERT_GE(lines.size(), 3u);
  RecordSet& erec = t.inst->erec;
  // The first line of the reply describes the text records and the second the binary ones.
  erec.aformat = lines[0];
  erec.bformat = lines[1];
  // Two words of the format are not counted as data columns.
  erec.max_data = WordCount(lines[0]) - 2;
  // Both formats must describe the same columns one for one, or a binary value would land under
  // another column's name.
  ASSERT_EQ(WordCount(lines[1]), WordCount(lines[0]));
  ParseOldFormat(erec);
  ParseBinFormat(erec);
}

TEST_P(OnEveryLink, IdentifiesEachFirmwareGeneration) {
  // The variant packs two letters with the first in the low byte: HL is 0x48 | 0x4C << 8 = 0x4C48.
  // It is compared only where family is 0.
  struct Case {
    const char* choice;
    int family;
    const char* name;
    const char* program_code;
    int variant;
  } cases[] = {
      {"nox-older-hl:5", 0, "64C-HL/5", "H0312", 'H' | 'L' << 8},
      {"co-newer:67", 0, "67C", " 67C 010203P", 'C' | ' ' << 8},
      {"o3-family-ps:9", 1, "68v", "Ostrine 68v", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // Built anew in each round and destroyed at its end, because two targets would fight over the
    // same globals.
    SimTarget t(GetParam(), c.choice);
    ASSERT_EQ(t.Identify(), 0);
    EXPECT_EQ(t.inst->family_flag, c.family);
    // Over TCP/IP there is no address to add to the name.
    std::string name = c.name;
    // "64C-HL/5" is cut to "64C-HL".
    if (GetParam() == Via::kTcp && name.find('/') != std::string::npos) name.resize(name.find('/'));
    EXPECT_EQ(t.inst->inst_name, name);
    EXPECT_EQ(t.inst->program_code, c.program_code);
    if (!c.family) {
      EXPECT_EQ(t.inst->inst_variant, c.variant);
    }
  }
}

TEST_P(OnEveryLink, ValuesFollowTheSettingsInAsciiAndBinaryRecords) {
  // The neighbour shares the serial line and the logger; over TCP/IP the nox is alone.
  SimTarget t(GetParam(), "nox:3", {"co-older:4"});
  TakeERecLayout(t);
  ASSERT_EQ(t.Send("Set No Coef 1.250"), 0);
  InstQuery query(*t.inst);
  RecParseEnv env = query.Env();
  // Column 5 (field 8) is the NO coefficient in the instrument's own layout.
  for (const char* format : {"Set Format 00", "Set Format 01"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(t.Send(format), 0);
    ASSERT_EQ(t.Send("ER12"), 0);
    // Puts the next row at index 0 again, so the checks below read this reply and not the one of
    // the previous format.
    t.inst->erec.count = 0;
    // The view spans the whole buffer, not just the text up to the first zero, since a binary
    // record may hold zero bytes.
    std::string_view reply(t.inst->ResponseValue(true), kReplySize - 1);
    ASSERT_EQ(ParseRecResponse(t.inst->erec, reply, 1, false, env), 1);
    EXPECT_NEAR(t.inst->erec.FloatAt(5, 0), 1.25, 1e-6);
    // NOx is the sum of NO and NO2.
    EXPECT_NEAR(t.inst->erec.FloatAt(2, 0), t.inst->erec.FloatAt(0, 0) + t.inst->erec.FloatAt(1, 0), 0.01);
  }
}

TEST_P(OnEveryLink, RecordsByNumberAndByTimeGoBackOnePeriodEach) {
  SimTarget t(GetParam(), "so2-family:2");
  std::vector<std::string> sources;
  ASSERT_EQ(t.Send("LRec Layout"), 0);
  ASSERT_EQ(ParseLRecLayoutResponse(t.inst->lrec, t.Value(), '\n', "65v", sources), 0);
  EXPECT_EQ(sources.at(0), "Flags");
  EXPECT_EQ(sources.at(1), "SO2");
  ASSERT_EQ(t.Send("LRec Mem Size"), 0);
  int n = 0, m = 0;
  ASSERT_EQ(sscanf(t.Value().c_str(), "%d recs, %d", &n, &m), 2);
  // Only the first number, the capacity in records, is compared; the second just has to be there.
  EXPECT_EQ(static_cast<unsigned>(n), t.instrument->lrec_capacity());

  InstQuery query(*t.inst);
  RecParseEnv env = query.Env();
  for (const char* format : {"Set Format 00", "Set Format 01"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(t.Send(format), 0);
    RecordSet& lrec = t.inst->lrec;
    lrec.count = 0;
    // Records are numbered back from the newest, 0, so this asks for numbers 25 down to 16, which
    // come oldest first.
    ASSERT_EQ(t.Send("LR12 25 10"), 0);
    ASSERT_EQ(ParseRecResponse(lrec, std::string_view(t.inst->ResponseValue(true), kReplySize - 1), 10, true, env), 10);
    // The rows rise by 15 minutes, the period of the long records here.
    for (unsigned r = 1; r < 10; r++) EXPECT_EQ(lrec.minutes[r] - lrec.minutes[r - 1], 15u) << r;
    // The same records asked for by the time of the oldest of them.
    const std::string at = lrec.TimeAt(0) + " " + lrec.DateAt(0);
    const uint32_t first = lrec.minutes[0];
    lrec.count = 0;
    ASSERT_EQ(t.Send("LR12 " + at + " 3"), 0);
    ASSERT_EQ(ParseRecResponse(lrec, std::string_view(t.inst->ResponseValue(true), kReplySize - 1), 3, true, env), 3);
    EXPECT_EQ(lrec.minutes[0], first);
    // Two periods of 15 minutes after the first row, so asking by time also goes forward from the
    // record named.
    EXPECT_EQ(lrec.minutes[2], first + 30);
  }
  // Beyond what the logger holds.
  EXPECT_EQ(t.Send("LR12 99999 1"), -1);
}

// The packed screen of the reply in the main buffer: the block is as long on every link (the
// logger's length field counts other bytes, but the length of the reply does not follow it).
std::string PackedScreen(SimTarget& t) {
  // The screen follows the three header bytes of a binary reply. The reply must be at least that
  // long, because a negative difference would turn into a huge size.
  const int length = t.inst->ResponseLength(true);
  return std::string(t.inst->ResponseBuffer(true) + 3, static_cast<size_t>(length - 3));
}

TEST_P(OnEveryLink, FamilyScreenIsABinaryBlockThatChangesWithTheKeys) {
  SimTarget t(GetParam(), "co-family:6");
  ASSERT_EQ(t.inst->SendCommandAndRead("IScreen", false, true, true, false), 0);
  ASSERT_FALSE(t.inst->IsAsciiResponse(true));
  const std::string screen = sim::UnpackScreen(PackedScreen(t));
  ASSERT_EQ(screen.size(), 19200u);
  ASSERT_EQ(t.Send("Menu"), 0);
  ASSERT_EQ(t.Send("Down"), 0);
  ASSERT_EQ(t.inst->SendCommandAndRead("IScreen", false, true, true, false), 0);
  // Only a difference is asked for here; where the keys led is read from the text screen below.
  EXPECT_NE(sim::UnpackScreen(PackedScreen(t)), screen);
  // The text screen shows where the menu is.
  ASSERT_EQ(t.Send("Screen"), 0);
  EXPECT_NE(t.Value().find("> AVERAGING TIME"), std::string::npos) << t.Value();
}

// Short records of the minutes up to 12:20 today: the binary records of 12:13 hold the byte 13.
// Arriving in pieces, as through a logger forwarding a slow line, they must give the rows an
// unsplit download gives.
TEST_P(OnEveryLink, SplitBinaryRecordsHoldingCrGiveTheRowsOfAnUnsplitDownload) {
  SimTarget t(GetParam(), "nox:3");
  time_t now = time(nullptr);
  struct tm at {};
  localtime_r(&now, &at);
  at.tm_hour = 12;
  at.tm_min = 20;
  at.tm_sec = 30;
  // Lets mktime work out whether summer time holds at 12:20, which on a day of change may differ
  // from now.
  at.tm_isdst = -1;
  t.instrument->PinClock(mktime(&at));
  std::vector<std::string> sources;
  ASSERT_EQ(t.Send("SRec Layout"), 0);
  ASSERT_EQ(ParseSRecLayoutResponse(t.inst->srec, t.Value(), '\n', "64C", sources), 0);
  ASSERT_EQ(t.Send("Set Format 01"), 0);
  InstQuery query(*t.inst);
  RecParseEnv env = query.Env();
  auto download = [&]() -> std::string {
    RecordSet& srec = t.inst->srec;
    // Both downloads fill the set from row 0, so their texts can be compared whole.
    srec.count = 0;
    // A failure comes back as text in place of the rows, because ASSERT cannot be used in a
    // function that returns a value.
    if (t.Send("SR12 9 10") != 0) return "no reply";
    const char* reply = t.inst->ResponseBuffer(true);
    // Makes sure the reply does hold the byte 13; without it the test would pass and show nothing.
    EXPECT_NE(std::string(reply, static_cast<size_t>(t.inst->ResponseLength(true))).find('\r'), std::string::npos);
    if (ParseRecResponse(srec, std::string_view(reply, kReplySize - 1), 10, true, env) != 10) return "not parsed";
    return FormatRec(srec, 0, srec.count, false, " ", "\n", true);
  };
  Messages messages;
  const std::string whole = download();
  // Also guards the comparison below: two failed downloads would both give "no reply" and compare
  // equal.
  EXPECT_NE(whole.find("12:13"), std::string::npos) << whole;
  sim::Faults f;
  f.split = 5;
  f.split_gap_ms = 30;
  t.instrument->SetFaults(f);
  EXPECT_EQ(download(), whole);
  // Send repeats a command after a checksum error, so equal rows alone could hide a first reply
  // that was read wrongly.
  EXPECT_FALSE(messages.Has("Checksum error")) << ViaName(GetParam());
  EXPECT_FALSE(messages.Has("Reply not prefixed")) << ViaName(GetParam());
}

// Asking past the end of the instrument's memory brings the records there are: only they become
// rows, and none is dated 1 January.
TEST_P(OnEveryLink, RecordsAskedPastTheEndOfMemoryGiveOnlyTheRecordsThatCame) {
  SimTarget t(GetParam(), "co:2");
  std::vector<std::string> sources;
  ASSERT_EQ(t.Send("LRec Layout"), 0);
  ASSERT_EQ(ParseLRecLayoutResponse(t.inst->lrec, t.Value(), '\n', "67C", sources), 0);
  const unsigned held = t.instrument->lrec_capacity();
  InstQuery query(*t.inst);
  RecParseEnv env = query.Env();
  RecordSet& lrec = t.inst->lrec;
  // Numbers held + 5 down to held - 4 are asked for. The oldest record is number held - 1, so the
  // first six do not exist and four come back.
  ASSERT_EQ(t.Send("LR12 " + std::to_string(held + 5) + " 10"), 0);
  ASSERT_EQ(ParseRecResponse(lrec, std::string_view(t.inst->ResponseValue(true), kReplySize - 1), 10, true, env), 4);
  ASSERT_EQ(lrec.count, 4u);
  for (unsigned r = 0; r < lrec.count; r++) {
    // A row counted but never filled would show no time.
    EXPECT_NE(lrec.TimeAt(r), "") << r;
    if (r > 0) {
      EXPECT_EQ(lrec.minutes[r] - lrec.minutes[r - 1], 15u) << r;
    }
  }
}

TEST_P(OnEveryLink, ChecksumErrorsAreRetriedAndGiveUpAfterFourTries) {
  SimTarget t(GetParam(), "co:7");
  Messages messages;
  sim::Faults f;
  // Three spoiled replies leave the fourth try good, so the command succeeds; with four spoiled,
  // no try is left.
  f.checksum_errors = 3;
  t.instrument->SetFaults(f);
  EXPECT_EQ(t.Send("Date"), 0);
  f.checksum_errors = 4;
  t.instrument->SetFaults(f);
  EXPECT_EQ(t.Send("Date"), -1);
  EXPECT_TRUE(messages.Has("tried 4 times without success"));
}

TEST_P(OnEveryLink, StaleMarkReachesTheInstrumentOnTextAndBinaryReplies) {
  SimTarget t(GetParam(), "o3:8");
  sim::Faults f;
  f.stale = 1;
  t.instrument->SetFaults(f);
  // The single marked reply is this one.
  ASSERT_EQ(t.Send("Program No"), 0);
  EXPECT_TRUE(t.inst->stale_layout);
  EXPECT_EQ(t.Value().back(), 'L');  // the mark is not part of the value
  // Cleared by hand, or the binary check below would pass on what the text reply left behind.
  t.inst->stale_layout = false;
  // Sent before the fault is set again, so that this text reply does not use up the mark meant for
  // the binary one.
  ASSERT_EQ(t.Send("Set Format 01"), 0);
  t.instrument->SetFaults(f);
  ASSERT_EQ(t.Send("ER12"), 0);
  EXPECT_TRUE(t.inst->stale_layout);
}

TEST_P(OnEveryLink, RangeChecksAndUnknownCommands) {
  SimTarget t(GetParam(), "nox:1");
  Messages messages;
  // The coefficient is refused on either side of its range, at 2.5 and at 0.1; an earlier test
  // sets 1.250 with success.
  EXPECT_EQ(t.Send("Set No Coef 2.5"), -1);
  EXPECT_TRUE(messages.Has("Parameter too high"));
  EXPECT_EQ(t.Send("Set No Coef 0.1"), -1);
  EXPECT_TRUE(messages.Has("Parameter too low"));
  EXPECT_EQ(t.Send("Fly Me To The Moon"), -1);
  EXPECT_TRUE(messages.Has("Bad command"));
  // After three refusals a good setting must still be taken and read back.
  EXPECT_EQ(t.Send("Set Avg Time 7"), 0);
  EXPECT_EQ(t.Send("Avg Time"), 0);
  EXPECT_EQ(t.Value(), "7");
}

TEST_P(OnEveryLink, SplitRepliesAreJoined) {
  SimTarget t(GetParam(), "co:4");
  sim::Faults f;
  f.split = 3;
  f.split_gap_ms = 20;
  t.instrument->SetFaults(f);
  ASSERT_EQ(t.Send("Program No"), 0);
  EXPECT_NE(t.Value().find("clink"), std::string::npos);
}

TEST_P(OnEveryLink, GarbageFailsTheEchoCheck) {
  SimTarget t(GetParam(), "co:4");
  Messages messages;
  sim::Faults f;
  f.garbage = 1;
  t.instrument->SetFaults(f);
  // Retries are for checksum errors only, so a single garbled reply fails the command at once. The
  // next one succeeds, which shows that nothing of the garbage was left in the link.
  EXPECT_EQ(t.Send("Date"), -1);
  EXPECT_TRUE(messages.Has("Reply not prefixed with original command"));
  EXPECT_EQ(t.Send("Date"), 0);
}

TEST_P(OnEveryLink, DeadAddressTimesOut) {
  SimTarget t(GetParam(), "co:4", {}, 300);
  sim::Faults f;
  // Silence lasts until it is switched off, unlike the faults that are counted.
  f.silent = true;
  t.instrument->SetFaults(f);
  EXPECT_EQ(t.inst->SendCommandAndRead("Program No", true, false, true, true), GCPP_TIMEOUT);
  f.silent = false;
  t.instrument->SetFaults(f);
  // The same connection works again after the timeout, with no reconnect.
  EXPECT_EQ(t.Send("Program No"), 0);
}

// The link's name becomes the end of the test's name, as in OnEveryLink.SplitRepliesAreJoined/Tcp,
// so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sim, OnEveryLink, ::testing::Values(Via::kSerial, Via::kTcp, Via::kLogger),
                         [](const ::testing::TestParamInfo<Via>& info) { return ViaName(info.param); });

TEST(SimSerial, OnlyTheAddressedInstrumentAnswersOnASharedLine) {
  SimTarget t(Via::kSerial, "co:7", {"nox:5", "so2-older:9"}, 300);
  for (int address : {5, 7, 9}) {
    // Only the address byte changes between rounds, 0x85, 0x87 and 0x89, while port and line stay
    // the same.
    t.inst->address = 0x80 | address;
    ASSERT_EQ(t.Identify(), 0) << address;
    EXPECT_EQ(t.inst->inst_name.substr(0, 3), std::to_string(address == 5 ? 64 : address == 7 ? 67 : 65) + "C");
  }
  t.inst->address = 0x80 | 11;
  // No instrument has address 11, so an answer here would come from one that ignores addresses.
  EXPECT_EQ(t.inst->SendCommandAndRead("Program No", false, false, true, true), GCPP_TIMEOUT);
}

TEST(SimOlder, AnswersTheOlderCommandsOnly) {
  SimTarget t(Via::kSerial, "co-older:7");
  Messages messages;
  for (const char* newer : {"Instr Name", "ERec Layout", "LRec Layout", "ER12", "LR12 0 1", "LRec Mem Size"}) {
    // -1 and not a timeout: the instrument does answer, but refuses the command.
    EXPECT_EQ(t.Send(newer), -1) << newer;
  }
  // "Data" and "Flags" fill the built-in extended-record format together.
  ASSERT_EQ(t.Send("Data"), 0);
  std::string values = t.Value();
  ASSERT_EQ(t.Send("Flags"), 0);
  // The space keeps the last word of one reply and the first of the next apart, or the count would
  // be one short.
  values += " " + t.Value();
  const std::string format = sim::OlderERecFormat(*FindInstModel(67), InstVariant::kStandard);
  EXPECT_EQ(WordCount(values), WordCount(format));
  // The verbose long record names its fields; the terse one has just the values.
  ASSERT_EQ(t.Send("LRec Format"), 0);
  EXPECT_EQ(t.Value(), "01 02");
  // The last digits choose the form: 03 names the fields, 02 gives values alone, and 04 is refused
  // below.
  ASSERT_EQ(t.Send("Set LRec Format 01 03"), 0);
  ASSERT_EQ(t.Send("LRec 0 1"), 0);
  const std::string verbose = t.Value();
  EXPECT_NE(verbose.find(" flags "), std::string::npos) << verbose;
  EXPECT_NE(verbose.find(" co "), std::string::npos) << verbose;
  ASSERT_EQ(t.Send("Set LRec Format 01 02"), 0);
  ASSERT_EQ(t.Send("LRec 0 1"), 0);
  const unsigned titles = WordCount(verbose) - 2;  // less time and date
  // A field is a name and its value, and the - 1 allows for one unit word: five fields would make
  // 11 words and (11 - 1) / 2 = 5 values, plus time and date.
  EXPECT_EQ(WordCount(t.Value()), 2 + (titles - 1) / 2);  // flags and diagnostics have no unit
  EXPECT_EQ(t.Send("Set LRec Format 01 04"), -1);
  EXPECT_TRUE(messages.Has("Parameter too high"));
}

TEST(SimTcp, DroppedConnectionCanBeMadeAgain) {
  SimTarget t(Via::kTcp, "co:1", {}, 500);
  sim::Faults f;
  f.drop = 1;
  t.instrument->SetFaults(f);
  // The program sees a dropped connection as a timeout, with no code of its own.
  EXPECT_EQ(t.inst->SendCommandAndRead("Date", false, false, true, true), GCPP_TIMEOUT);
  // The old socket is closed first; Connect then uses the address set when the target was built.
  t.inst->tcp->CloseInst();
  ASSERT_EQ(t.inst->tcp->Connect(), 0);
  EXPECT_EQ(t.Send("Date"), 0);
}

TEST(SimTcp, ChecksumTrailerOnEveryReplyIsCheckedAndCut) {
  SimTarget t(Via::kTcp, "co:1");
  t.instrument->checksums = true;
  ASSERT_EQ(t.Send("Program No"), 0);
  // Compared with the instrument's own text, so a trailer left on the value would show.
  EXPECT_EQ(t.Value(), t.instrument->ProgramNo());
  EXPECT_EQ(t.Identify(), 0);
}

}  // namespace
