// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/rec_layout.h"

#include <gtest/gtest.h>

#include "rec_test_host.h"
#include "settings/preferences.h"

namespace {
// Feeds complete layout replies to the parsers as strings; no connection is involved. The record
// sets are built afresh for each test, so formats and titles do not carry over.
class RecLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  ScriptedQuestions questions;
  RecordSet lrec{"LRec", 1790}, srec{"SRec", 4094};
  std::vector<std::string> sources;
};
}  // namespace

TEST_F(RecLayoutTest, LongRecordLayoutSetsFormatsTypesAndTitles) {
  // The three lines are the ASCII format, the binary format and the titles. Time and date are not
  // columns, so five format words give max_data 3. Runs of spaces separate titles, an underscore
  // stands for a space within one, and the closing carriage return is dropped.
  const std::string reply = "%s %s %f %lx %d\nt D f L n\nNO NO2  Int_Temp\r";
  ASSERT_EQ(ParseLRecLayoutResponse(lrec, reply, '\n', "A1", sources), 0);
  EXPECT_EQ(lrec.aformat, "%s %s %f %lx %d");
  EXPECT_EQ(lrec.bformat, "t D f L n");
  EXPECT_EQ(lrec.max_data, 3u);
  EXPECT_EQ(std::string(lrec.types.data(), 3), "fLn");  // the binary format has the last word
  EXPECT_EQ(sources, (std::vector<std::string>{"NO", "NO2", "Int Temp"}));
  EXPECT_EQ(lrec.titles, sources);
  EXPECT_TRUE(Shown(questions, "Error").empty());
}

// The ASCII format has two columns after time and date and the binary one three. The ASCII count
// is kept, and the call still returns 0.
TEST_F(RecLayoutTest, CountMismatchIsReportedAndNothingAdjusted) {
  ASSERT_EQ(ParseSRecLayoutResponse(srec, "%s %s %f %f\nt D f f f\nA B", '\n', "A1", sources), 0);
  EXPECT_EQ(srec.max_data, 2u);
  EXPECT_EQ(Shown(questions, "Error"),
            std::vector<std::string>{"error: ASCII (2) and Binary (3) datum count differ for instrument A1"});
}

TEST_F(RecLayoutTest, MissingLinesAreEmpty) {
  struct Case {
    const char* reply;
    const char* aformat;
    const char* bformat;
    unsigned max_data;
    size_t titles;
  } cases[] = {
      {"%s %s %f", "%s %s %f", "", 1, 0},
      {"%s %s %f\nt D f", "%s %s %f", "t D f", 1, 0},
      {"%s %s %f\nt D f\n", "%s %s %f", "t D f", 1, 0},
      {"", "", "", 0, 0},  // fewer than two words: no columns
      {"%s\r\nt\r\n", "%s\r", "t\r", 0, 0},
  };
  // In the last case the line separator is '\n', so the carriage returns stay in the formats. One
  // word is fewer than the two for time and date; max_data is unsigned, so the subtraction must
  // end at 0 rather than wrap.
  for (const Case& c : cases) {
    RecordSet r("LRec", 1790);
    ASSERT_EQ(ParseLRecLayoutResponse(r, c.reply, '\n', "A1", sources), 0);
    EXPECT_EQ(r.aformat, c.aformat);
    EXPECT_EQ(r.bformat, c.bformat);
    EXPECT_EQ(r.max_data, c.max_data) << c.reply;
    EXPECT_EQ(r.titles.size(), c.titles);
  }
}

TEST_F(RecLayoutTest, AStoreTakesAtMost40Columns) {
  std::string ascii = "%s %s", binary = "t D", titles;
  // Builds 45 columns that agree in all three lines, so the limit of 40 is the only thing that can
  // change the count.
  for (int i = 0; i < 45; ++i) {
    ascii += " %d";
    binary += " n";
    titles += "T" + std::to_string(i) + " ";
  }
  ASSERT_EQ(ParseLRecLayoutResponse(lrec, ascii + "\n" + binary + "\n" + titles, '\n', "A1", sources), 0);
  EXPECT_EQ(lrec.max_data, 40u);
  // The caller's list keeps all 45 titles; only the record set's own titles are cut to match its
  // columns, and this happens without an error.
  EXPECT_EQ(sources.size(), 45u);
  EXPECT_EQ(lrec.titles.size(), 40u);
  EXPECT_EQ(lrec.titles[39], "T39");
  EXPECT_TRUE(Shown(questions, "Error").empty());
}

// The separator is an argument, so a carriage return can end lines here, although with '\n' as
// separator it is ordinary text in the formats.
TEST_F(RecLayoutTest, TheInstrumentsSeparatorEndsTheLines) {
  ASSERT_EQ(ParseLRecLayoutResponse(lrec, "%s %s %d\rt D n\rSO2", '\r', "A1", sources), 0);
  EXPECT_EQ(lrec.bformat, "t D n");
  EXPECT_EQ(sources, std::vector<std::string>{"SO2"});
}
