// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic log of an instrument.
#include <gtest/gtest.h>

#include <regex>

#include "inst_peers.h"
#include "instrument/inst.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
class TrafficLog : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  TempWorkDir dir;
  MessageCapture messages;
};

TEST_F(TrafficLog, NamedFromTheIdentity) {
  struct Case {
    int model, variant, address;
    const char* name;
  } cases[] = {
      {42, vekInst::kNoVariant, 0x80 | 42, "42 .log"},
      {42, 'F' | 'G' << 8, 0x80 | 42, "42G.log"},
      {42, vekInst::kNoVariant, 0x85, "42 5.log"},
      {0, 0, 0, "0 .log"},  // before identification
      {42, vekInst::kNoVariant, -1, "42 .log"},
  };
  // The name joins the model, one variant column and the address. 'F' | 'G' << 8 shows its second
  // letter, G, and no variant shows a blank. Address 0x80 | 42 carries the model number itself and
  // adds nothing; 0x85 carries 5, which differs from 42 and is added.
  for (const Case& c : cases) {
    vekInst inst;
    inst.inst_model = c.model;
    inst.inst_variant = c.variant;
    inst.address = c.address;
    EXPECT_EQ(inst.LogFileName(), c.name);
  }
}

TEST_F(TrafficLog, HeaderExchangesAndClose) {
  vekInst inst;
  inst.inst_model = 42;
  inst.inst_variant = vekInst::kNoVariant;
  inst.address = 0x80 | 42;
  inst.LogFile();
  ASSERT_TRUE(inst.log_open);
  EXPECT_TRUE(messages.Has("Log file \"" + dir.File("42 .log") + "\" opened."));
  // No link is open: the send fails and says so in the log.
  EXPECT_LT(inst.SendCommand("Gas"), 0);
  // Without a name LogFile() toggles: the first call opened the log and this one closes it, so the
  // text read below includes the closing line end.
  inst.LogFile();
  EXPECT_FALSE(inst.log_open);
  std::string text = dir.Read("42 .log");
  std::regex shape(
      "//\n// .*42 \\.log [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n//\n"
      "\n/Send [A-Z][a-z]{2} [A-Z][a-z]{2} \\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4}/Gas -- ERROR!\n\n");
  // regex_match has to cover the whole file, so an extra or missing line fails the test too.
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST_F(TrafficLog, AppendingSeparatesTheNewHeaderWithAnEmptyLine) {
  // Zero selects appending, so the second opening keeps the first header. Between the two headers
  // stand two line ends, one from closing and one from reopening.
  prefs.inst_logfile_create = 0;
  vekInst inst;
  inst.LogFile("traffic.log");
  inst.LogFile();
  inst.LogFile("traffic.log");
  inst.LogFile();
  std::string text = dir.Read("traffic.log");
  // Each opening for appending starts with a line end; each closing ends with one.
  std::regex twice("\n//\n// [^\n]*traffic[.]log [^\n]*\n//\n\n\n//\n// [^\n]*traffic[.]log [^\n]*\n//\n\n");
  EXPECT_TRUE(std::regex_match(text, twice)) << text;
}

TEST_F(TrafficLog, UnwritableLogIsReported) {
  vekInst inst;
  inst.LogFile("no/such/dir.log");
  EXPECT_FALSE(inst.log_open);
  EXPECT_TRUE(messages.Has("Unable to open")) << messages.Text();
  EXPECT_TRUE(messages.Has("for writing."));
}
}  // namespace
