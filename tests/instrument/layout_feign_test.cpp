// SPDX-License-Identifier: GPL-3.0-or-later
// Layouts made up for instruments that cannot report them: the verbose and terse records, the
// table's rows as fallback, the extended-record description by model and variant.
#include "instrument/layout_feign.h"

#include <gtest/gtest.h>

#include <memory>

#include "inst_peers.h"
#include "instrument/inst.h"
#include "instrument/inst_table.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "screen_test_support.h"
#include "settings/preferences.h"

namespace {
// Drives the layout code over a real TCP connection to a loopback peer that answers with scripted
// replies. A test passes its replies to Serve, calls one of the layout functions and then compares
// the record set in inst, the sources list, the commands the peer received and the message boxes
// that were raised.
class LayoutFeign : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    inst = TcpInstAtPeer(peer.port());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use a
    // null inst.
    ASSERT_NE(inst, nullptr);
    inst->inst_model = 64;
    inst->inst_name = "64C";
  }
  // The replies are handed over before Connect, so the script is in place when the first command
  // arrives. Tests that expect no traffic still call this with an empty list.
  void Serve(std::vector<PeerReply> replies) {
    peer.Serve(std::move(replies));
    ASSERT_EQ(inst->tcp->Connect(), 0);
  }
  std::vector<std::string> Sent() { return peer.Commands(); }

  TempWorkDir dir;
  ScriptedQuestions questions;
  LoopbackPeer peer;
  // Declared after peer and therefore destroyed before it: the instrument goes away while the peer
  // it is connected to still exists.
  std::unique_ptr<vekInst> inst;
  std::vector<std::string> sources;
  std::atomic<bool> cancel{false};
};

// After time and date come name, value and sometimes a unit. The expected titles are NO, NOx and
// Flags, so the two "ppb" words must not become columns.
const char* kVerbose = "lrec\n12:00 01-02-03 no 12.3 ppb nox 20.1 ppb flags 0c000000\r\n";
}  // namespace

TEST_F(LayoutFeign, VerboseTitlesAndTerseValuesAgree) {
  // In these exchanges the second number selects the form, 02 for terse and 03 for verbose, while
  // the first number (01) is carried over unchanged into each set command. The verbose record
  // supplies the titles and the terse one confirms their count: five words, less time and date,
  // make three.
  Serve({"lrec format 01 02\r\n", "set lrec format 01 03 ok\r\n", kVerbose, "set lrec format 01 02 ok\r\n",
         "lrec\n12:00 01-02-03 12.3 20.1 0c000000\r\n"});
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), 0);
  EXPECT_EQ(sources, (std::vector<std::string>{"NO", "NOx", "Flags"}));
  EXPECT_EQ(inst->lrec.aformat, "%s %s %f %f %lx");
  EXPECT_EQ(inst->lrec.max_data, 3u);
  EXPECT_EQ(std::string(inst->lrec.types.data(), 3), "ffl");
  EXPECT_EQ(inst->lrec.titles, sources);
  // The second set command puts back 02, the form the query had reported, before the terse record
  // is read.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"LRec Format\r", "Set LRec Format 01 03\r", "LRec\r",
                                              "Set LRec Format 01 02\r", "LRec\r"}));
  EXPECT_TRUE(Problems(questions).empty());
}

// The query already reports 03, so the verbose record is read without a set command before it. The
// switch to 02 still has to come before the terse read. "pres" is a known mnemonic and becomes
// "Pres", while "temp1" is not and passes through with its spelling unchanged.
TEST_F(LayoutFeign, AWordOutsideTheMnemonicsIsItsOwnTitleAndAVerboseSettingIsKept) {
  Serve({"lrec format 04 03\r\n", "lrec\n12:00 01-02-03 temp1 20.5 pres 735.1\r\n", "set lrec format 04 02 ok\r\n",
         "lrec\n12:00 01-02-03 20.5 735.1\r\n"});
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), 0);
  EXPECT_EQ(sources, (std::vector<std::string>{"temp1", "Pres"}));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"LRec Format\r", "LRec\r", "Set LRec Format 04 02\r", "LRec\r"}));
}

// The trailing 7 makes six terse words where three titles plus time and date allow five. The
// result is -1, yet the record set and sources are still filled, from the NOx row of the table, so
// a caller has a usable layout either way.
TEST_F(LayoutFeign, ATerseRecordThatDoesNotMatchFallsBackToTheTable) {
  Serve({"lrec format 01 02\r\n", "set lrec format 01 03 ok\r\n", kVerbose, "set lrec format 01 02 ok\r\n",
         "lrec\n12:00 01-02-03 12.3 20.1 0c000000 7\r\n"});
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), -1);
  const std::string row = LRecAsciiRow(InstType::kNOx);
  // The ASCII format is the first line of the table row, hence the cut at the first newline.
  EXPECT_EQ(inst->lrec.aformat, row.substr(0, row.find('\n')));
  EXPECT_EQ(inst->lrec.max_data, 11u);
  EXPECT_EQ(sources.front(), "NO");
  EXPECT_EQ(sources.size(), 11u);
  const std::vector<std::string> problems = Problems(questions);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "error: Terse word count (6) does not match verbose title count (3).");
}

// A "bad cmd" answer to the very first query ends the exchange. Only the last message and the
// start of the format are compared here; the format again comes from the table.
TEST_F(LayoutFeign, ARefusedFormatQueryFallsBack) {
  Serve({"lrec format bad cmd\r\n"});
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), -1);
  const std::vector<std::string> problems = Problems(questions);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.back(), "error: Can't set LRec Format while trying to determine LRec Layout");
  EXPECT_EQ(inst->lrec.aformat.substr(0, 11), "%s %s %f %f");
}

// The flag is already set before the call, and the format query still goes out: it is looked at
// between exchanges, not before the first. Exactly one command is sent, and the format is then
// filled from the table.
TEST_F(LayoutFeign, CancelStopsBetweenExchangesWithTheFallback) {
  cancel = true;
  Serve({"lrec format 01 02\r\n"});
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), -1);
  EXPECT_EQ(Sent(), std::vector<std::string>{"LRec Format\r"});
  EXPECT_FALSE(inst->lrec.aformat.empty());
}

TEST_F(LayoutFeign, WithLayoutsTheBinaryRowIsTakenWithoutACommand) {
  inst->layout_capable = true;
  Serve({});
  inst->inst_model = 67;
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), 0);
  const std::string row = LRecBinaryRow(InstType::kCO);
  // Takes the text between the first and the last newline, which is the binary format. For
  // "a\nb\nc" the newlines are at 1 and 3, so it starts at 2 and takes 3 - 1 - 1 = 1 character,
  // "b".
  EXPECT_EQ(inst->lrec.bformat, row.substr(row.find('\n') + 1, row.rfind('\n') - row.find('\n') - 1));
  EXPECT_EQ(sources.front(), "Flags");
  EXPECT_TRUE(Problems(questions).empty());
  // A model without a binary row still returns 0; the warning is the only sign of it.
  inst->inst_model = 61;
  EXPECT_EQ(FeignLRecLayoutResponse(*inst, sources, cancel), 0);
  EXPECT_EQ(Problems(questions), std::vector<std::string>{"warning: Can't set lrec binary format; bad things will happen."});
  EXPECT_TRUE(Sent().empty());
}

// Short records number their forms differently from long ones: 00 is terse and 01 verbose. Being
// layout capable does not spare the exchange here, as it does for long records.
TEST_F(LayoutFeign, ShortRecordsUseTheirOwnFormsAlsoWithLayouts) {
  inst->layout_capable = true;
  Serve({"srec format 01 00\r\n", "set srec format 01 01 ok\r\n", "srec\n12:00 01-02-03 no 1.5 ppb flags 00\r\n",
         "set srec format 01 00 ok\r\n", "srec\n12:00 01-02-03 1.5 00\r\n"});
  EXPECT_EQ(FeignSRecLayoutResponse(*inst, sources, cancel), 0);
  EXPECT_EQ(inst->srec.aformat, "%s %s %f %lx");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SRec Format\r", "Set SRec Format 01 01\r", "SRec\r",
                                              "Set SRec Format 01 00\r", "SRec\r"}));
}

TEST_F(LayoutFeign, ParsingFormatsFromTitles) {
  RecordSet lrec("LRec", 1);
  // Only the title decides the conversion: "Flags" in any case gives %lx, other titles %f, after
  // the two %s for time and date.
  ComputeLRecParsingFormat(lrec, {"NO", "FLAGS", "Int Temp"});
  EXPECT_EQ(lrec.aformat, "%s %s %f %lx %f");
  // Too many titles are refused with an error, and the format from the call before stays in place.
  ComputeLRecParsingFormat(lrec, std::vector<std::string>(128, "T"));
  EXPECT_EQ(lrec.aformat, "%s %s %f %lx %f");
  EXPECT_EQ(Problems(questions),
            std::vector<std::string>{"error: Off end of lrec_sources in vekInstDialog::ComputeLRecParsingFormat."});
  RecordSet srec("SRec", 1);
  ComputeSRecParsingFormat(srec, {});
  EXPECT_EQ(srec.aformat, "%s %s");
}

TEST_F(LayoutFeign, TheExtendedDescriptionByModelAndVariant) {
  ScreenItems items;
  inst->inst_model = 68;
  inst->inst_variant = VariantCode(InstVariant::kPrimaryStandard);
  EXPECT_EQ(FeignERecLayoutResponse(*inst, items), 0);
  EXPECT_EQ(items.items[0].name, "O\x03 conc");
  EXPECT_EQ(inst->erec.max_data, 16u);

  // A variant the type is not built in leaves the items as they are.
  items.items[0].name = "kept";
  // The variant set above still holds, so this tries model 64 with a variant it does not have.
  // That returns 0 without a message, as the single warning at the end shows.
  inst->inst_model = 64;
  EXPECT_EQ(FeignERecLayoutResponse(*inst, items), 0);
  EXPECT_EQ(items.items[0].name, "kept");

  // An unknown model, unlike an unknown variant, is a failure: -1 and a warning, with the items
  // again left alone.
  inst->inst_model = 71;
  EXPECT_EQ(FeignERecLayoutResponse(*inst, items), -1);
  EXPECT_EQ(Problems(questions), std::vector<std::string>{"warning: Unknown instrument model 71"});
  EXPECT_EQ(items.items[0].name, "kept");
}
