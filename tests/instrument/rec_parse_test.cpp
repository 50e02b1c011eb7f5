// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/rec_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "instrument/rec_parse_scan.h"
#include "rec_test_host.h"
#include "settings/preferences.h"

namespace {
// Minutes since 1950-01-01 00:00 by the standard library's calendar.
uint32_t Minutes(int y, unsigned mo, unsigned d, int h, int mi) {
  using namespace std::chrono;
  // Subtracting two day counts leaves leap years to the library, which makes this a check
  // independent of the table that the code under test uses.
  const auto days = sys_days{year{y} / month{mo} / day{d}} - sys_days{1950y / January / 1d};
  return static_cast<uint32_t>(days.count() * 1440 + h * 60 + mi);
}

// Takes ints because values above 127 would be a narrowing error in a char list. Appending one by
// one also keeps zero bytes, at which a C string would end.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// A binary reply block: type 1, the 16-bit length of the whole block, the fields.
std::string Block(const std::string& fields) {
  // The length counts the type byte and its own two bytes as well, low byte first. Twelve bytes of
  // fields give 15, so the block starts 01 0F 00.
  const size_t l = fields.size() + 3;
  return Bytes({1, static_cast<int>(l & 0xFF), static_cast<int>(l >> 8)}) + fields;
}

// Shifts make the order low byte first whatever the host uses: -2.5 is 0xC0200000 and gives 00 00
// 20 C0.
std::string FloatBytes(float f) {
  const uint32_t v = std::bit_cast<uint32_t>(f);
  return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF),
                static_cast<int>(v >> 24)});
}

// Keeps the record set inside a test host that stands in for the instrument. The host supplies the
// base year and the answer to the date query, and it counts the calls made to it, so tests can
// check what the parser asked for.
class RecParseTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  ScriptedQuestions questions;
  RecTestHost host;

  // Formats and column count are set before Init makes the stores. The column types are not
  // derived here; tests that need them call ParseOldFormat or ParseBinFormat themselves.
  RecordSet& Lrec(const char* aformat, const char* bformat, unsigned max_data) {
    host.lrec.aformat = aformat;
    host.lrec.bformat = bformat;
    host.lrec.max_data = max_data;
    EXPECT_EQ(host.Init(), 0);
    return host.lrec;
  }
};
}  // namespace

// ---- the minute count ----

TEST_F(RecParseTest, MinuteCountFollowsTheCalendar) {
  // Covers the first and last minute of the range and the days around leap days, including 2000,
  // which is a leap year because it is divisible by 400.
  struct Case {
    int y, mo, d, h, mi;
  } cases[] = {{1950, 1, 1, 0, 0},   {1950, 12, 31, 23, 59}, {1952, 2, 29, 12, 0}, {2000, 2, 29, 0, 1},
               {2000, 3, 1, 0, 0},   {2005, 3, 15, 12, 30},  {2049, 12, 31, 23, 59}, {2024, 7, 4, 8, 15}};
  for (const Case& c : cases)
    EXPECT_EQ(MinuteCount(c.y, c.mo, c.d, c.h, c.mi), Minutes(c.y, c.mo, c.d, c.h, c.mi))
        << c.y << "-" << c.mo << "-" << c.d;
  // The table is indexed by year minus 1950, so entry 50 is the start of 2000.
  EXPECT_EQ(YearStartTable()[50], Minutes(2000, 1, 1, 0, 0));
}

// Each part is clamped by itself: years to 1950 through 2049, months to 1 through 12, and day 0 or
// 32 to the first or last day. The index into the year table thus stays in range whatever the
// reply held.
TEST_F(RecParseTest, DatesOutsideTheTableAreBroughtIntoRange) {
  EXPECT_EQ(MinuteCount(1949, 6, 1, 0, 0), Minutes(1950, 6, 1, 0, 0));
  EXPECT_EQ(MinuteCount(2050, 6, 1, 0, 0), Minutes(2049, 6, 1, 0, 0));
  EXPECT_EQ(MinuteCount(3926, 6, 1, 0, 0), Minutes(2049, 6, 1, 0, 0));
  EXPECT_EQ(MinuteCount(2000, 0, 0, 1, 2), Minutes(2000, 1, 1, 1, 2));
  EXPECT_EQ(MinuteCount(2000, 13, 32, 0, 0), Minutes(2000, 12, 31, 0, 0));
}

// Two-digit years below 50 belong to 2000 and the others to 1900. The text "00-00-50" thus becomes
// 1 January 1950, minute 0. Empty texts read as zeros, and year 0 is 2000.
TEST_F(RecParseTest, SetTimestampReadsTheRowTexts) {
  EXPECT_EQ(set_timestamp("12:30", "03-15-05"), Minutes(2005, 3, 15, 12, 30));
  EXPECT_EQ(set_timestamp("23:59", "12-31-99"), Minutes(1999, 12, 31, 23, 59));
  EXPECT_EQ(set_timestamp("00:00", "01-01-49"), Minutes(2049, 1, 1, 0, 0));
  EXPECT_EQ(set_timestamp("00:00", "00-00-50"), 0u);  // a rejected binary date
  EXPECT_EQ(set_timestamp("", ""), Minutes(2000, 1, 1, 0, 0));
}

// ---- formats to types ----

TEST_F(RecParseTest, AsciiFormatsGiveColumnTypes) {
  // The two %s are passed over, then %f gives 'f', %d 'n', %x 'N', and both %ld and %lx 'l'. An
  // unknown letter raises one error but still yields a column of type 'f', so the columns behind
  // it keep their places, and the call returns 0.
  struct Case {
    const char* format;
    unsigned max_data;
    const char* types;
    int errors;
  } cases[] = {
      {"%s %s %f %lx %d", 3, "fln", 0},
      {"%s %s %d %x %ld %lx %f", 5, "nNllf", 0},
      {"%s %s %f %f %f", 2, "ff", 0},  // stops at max_data
      {"%s %s %u %g", 2, "ff", 2},     // letters the walk does not know
      {"", 3, "", 0},
  };
  for (const Case& c : cases) {
    RecordSet r("LRec", 1);
    r.aformat = c.format;
    r.max_data = c.max_data;
    questions.boxes.clear();
    EXPECT_EQ(ParseOldFormat(r), 0);
    // Only as many letters are compared as the case names, since the types array is longer than
    // the columns in use.
    EXPECT_EQ(std::string(r.types.data(), std::strlen(c.types)), c.types) << c.format;
    EXPECT_EQ(Shown(questions, "Error").size(), static_cast<size_t>(c.errors)) << c.format;
  }
  RecordSet r("LRec", 1);
  r.aformat = "%s %s %u";
  r.max_data = 1;
  questions.boxes.clear();
  ParseOldFormat(r);
  EXPECT_EQ(Shown(questions, "Error"),
            std::vector<std::string>{"error: Unrecognized format 'u' in vekInst::ParseOldFormat"});
}

// The time, date and ignored-byte letters make no column. A digit after a letter is a decimal
// scale, which turns the column into 'f' whatever the stored integer was: N2 is a float, plain N
// is not. Ignored bytes left at the end raise no warning, but a left-over data letter raises two,
// the second quoting the rest of the format.
TEST_F(RecParseTest, BinaryFormatsGiveColumnTypes) {
  struct Case {
    const char* format;
    unsigned max_data;
    const char* types;
    int errors, warnings;
  } cases[] = {
      {"t D f N2 c", 3, "ffc", 0, 0},
      {"tDiP A C E L M N c e f l m n", 12, "ACELMNceflmn", 0, 0},
      {"t D f N c", 2, "fN", 0, 2},  // letters left over
      {"t D x n", 2, "nn", 1, 0},    // unknown letter: a column of type n
      {"t D f3 l", 2, "fl", 0, 0},
      {"t D f m2ii i", 2, "ff", 0, 0},  // ignored bytes close the record
  };
  for (const Case& c : cases) {
    RecordSet r("LRec", 1);
    r.bformat = c.format;
    r.max_data = c.max_data;
    questions.boxes.clear();
    EXPECT_EQ(ParseBinFormat(r), 0);
    EXPECT_EQ(std::string(r.types.data(), std::strlen(c.types)), c.types) << c.format;
    EXPECT_EQ(Shown(questions, "Error").size(), static_cast<size_t>(c.errors)) << c.format;
    EXPECT_EQ(Shown(questions, "Warning").size(), static_cast<size_t>(c.warnings)) << c.format;
  }
  RecordSet r("LRec", 1);
  r.bformat = "t D f N c";
  r.max_data = 2;
  questions.boxes.clear();
  ParseBinFormat(r);
  EXPECT_EQ(Shown(questions, "Warning"),
            (std::vector<std::string>{
                "warning: Not all of binary format was parsed (do ASCII and binary formats correspond?)",
                "warning: Unparsed binary format: ' c'"}));
}

// ---- binary records ----

TEST_F(RecParseTest, BinaryRecordOfTheLayoutExample) {
  RecordSet& r = Lrec("%s %s %f %f %d", "t D f N2 c", 3);
  ParseBinFormat(r);
  // 0C 1E is 12:30. 03 0F 37 is month 3, day 15 and 0x37 = 55 years after 1950, so 2005. The bytes
  // 39 30 are 0x3039 = 12345, which N2 divides by 100 to give 123.45.
  const std::string rec = Bytes({0x0C, 0x1E, 0x03, 0x0F, 0x37}) + FloatBytes(-2.5f) + Bytes({0x39, 0x30, 0x07});
  EXPECT_EQ(ParseRecResponse(r, Block(rec), 1, false, host.env), 1);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.TimeAt(0), "12:30");
  EXPECT_EQ(r.DateAt(0), "03-15-05");
  EXPECT_EQ(r.FloatAt(0, 0), -2.5f);
  EXPECT_EQ(r.FloatAt(1, 0), 123.45f);
  EXPECT_EQ(r.UintAt(2, 0), 7u);
  EXPECT_EQ(r.minutes[0], Minutes(2005, 3, 15, 12, 30));
  // The host is told once which record set received rows.
  EXPECT_EQ(host.added, std::vector<RecordSet*>{&host.lrec});
}

TEST_F(RecParseTest, BinaryFieldLettersReadTheirBytes) {
  // t, P and i consume bytes but fill no column, so the first n is column 0 and f1 is column 11.
  // max_data is 14, more than the format supplies.
  RecordSet& r = Lrec("", "t P i n N m M l A e E c1 l2 n3 f1", 14);
  // Multi-byte fields are low byte first. The same FF bytes show the signs apart: three of them
  // are -1 for m and 16777215 for M. For e and E two bytes hold the number and the third a power
  // of ten, and a digit after a letter divides by that power of ten.
  const std::string rec = Bytes({0x08, 0x05,              // t 08:05
                                 0x3C, 0x32,              // P: month 3, day 12, year byte 50 → 2000
                                 0xAA,                    // i
                                 0xFE, 0xFF,              // n -2
                                 0xFE, 0xFF,              // N 65534
                                 0xFF, 0xFF, 0xFF,        // m -1
                                 0xFF, 0xFF, 0xFF,        // M 16777215
                                 0xFF, 0xFF, 0xFF, 0xFF,  // l -1
                                 0x78, 0x56, 0x34, 0x12,  // A 0x12345678
                                 0xFB, 0xFF, 0x02,        // e -5 × 10²
                                 0x0C, 0x00, 0x01,        // E 12 × 10¹
                                 0x2D,                    // c1 45 → 4.5
                                 0x9C, 0xFF, 0xFF, 0xFF,  // l2 -100 → -1
                                 0xD2, 0x04}) +           // n3 1234 → 1.234
                          FloatBytes(50.0f);              // f1 → 5
  ASSERT_EQ(ParseRecResponse(r, Block(rec), 1, false, host.env), 1);
  EXPECT_EQ(r.TimeAt(0), "08:05");
  EXPECT_EQ(r.DateAt(0), "03-12-00");
  EXPECT_EQ(r.IntAt(0, 0), -2);
  EXPECT_EQ(r.UintAt(1, 0), 65534u);
  EXPECT_EQ(r.IntAt(2, 0), -1);
  EXPECT_EQ(r.UintAt(3, 0), 16777215u);
  EXPECT_EQ(r.IntAt(4, 0), -1);
  EXPECT_EQ(r.UintAt(5, 0), 0x12345678u);
  EXPECT_EQ(r.FloatAt(6, 0), -500.0f);
  EXPECT_EQ(r.FloatAt(7, 0), 120.0f);
  EXPECT_EQ(r.FloatAt(8, 0), 4.5f);
  EXPECT_EQ(r.FloatAt(9, 0), -1.0f);
  EXPECT_EQ(r.FloatAt(10, 0), 1.234f);
  EXPECT_EQ(r.FloatAt(11, 0), 5.0f);
  EXPECT_EQ(r.minutes[0], Minutes(2000, 3, 12, 8, 5));
}

// A bad field does not cost the row: it is still added, with one warning. A rejected date is
// replaced by "00-00-50", which counts as minute 0, while a bad time keeps its digits as far as
// they fit.
TEST_F(RecParseTest, BadBinaryTimesAndDatesWarn) {
  struct Case {
    std::string bytes;
    const char* time;
    const char* date;
    const char* warning;
  } cases[] = {
      {Bytes({0x0C, 0x1E, 13, 15, 55}), "12:30", "00-00-50", "warning: Bad date parsed!"},
      {Bytes({0x0C, 0x1E, 3, 32, 55}), "12:30", "00-00-50", "warning: Bad date parsed!"},
      {Bytes({0x0C, 0x1E, 3, 15, 100}), "12:30", "00-00-50", "warning: Bad date parsed!"},
      {Bytes({25, 0x1E, 3, 15, 55}), "25:30", "03-15-05", "warning: Bad time parsed!"},
      {Bytes({255, 255, 3, 15, 55}), "255:2", "03-15-05", "warning: Bad time parsed!"},  // cut to its 5 characters
  };
  for (const Case& c : cases) {
    RecTestHost h;
    // A format of time and date alone is a valid record with no columns. Init is not called here,
    // because ParseRecResponse makes the stores itself on first use.
    h.lrec.bformat = "t D";
    h.lrec.max_data = 0;
    questions.boxes.clear();
    ASSERT_EQ(ParseRecResponse(h.lrec, Block(c.bytes), 1, false, h.env), 1);
    EXPECT_EQ(h.lrec.TimeAt(0), c.time);
    EXPECT_EQ(h.lrec.DateAt(0), c.date);
    EXPECT_EQ(Shown(questions, "Warning"), std::vector<std::string>{c.warning});
  }
}

// One record is 2 + 3 + 2 = 7 bytes. A tail of three bytes breaks off inside the date and one of
// five just before N; in both cases the two whole records count and the started one does not.
TEST_F(RecParseTest, PartialBinaryBlocksAddOnlyWholeRecords) {
  const std::string rec = Bytes({0x0C, 0x1E, 0x03, 0x0F, 0x37, 0x39, 0x30});  // t D N
  struct Case {
    std::string fields;
    unsigned n_recs;
    int added;
  } cases[] = {
      {rec + rec + rec.substr(0, 3), 5, 2},  // ends inside a field
      {rec + rec + rec.substr(0, 5), 5, 2},  // ends between two fields of a record
      {rec + rec + rec, 2, 2},               // more than asked for
      {rec + rec, 5, 2},                     // fewer than asked for
      {"", 3, 0},
  };
  for (const Case& c : cases) {
    RecTestHost h;
    h.lrec.bformat = "t D N";
    h.lrec.max_data = 1;
    // ParseBinRecResponse is called directly, so the stores have to exist beforehand.
    ASSERT_EQ(h.Init(), 0);
    h.lrec.count = 1;  // rows are added after those already there
    EXPECT_EQ(ParseBinRecResponse(h.lrec, Block(c.fields), c.n_recs, h.env), c.added);
    EXPECT_EQ(h.lrec.count, 1u + c.added);
    // Row 0 stands for data that was already there, so the new rows begin at 1.
    for (int i = 1; i <= c.added; ++i) EXPECT_EQ(h.lrec.UintAt(0, i), 12345u);
    EXPECT_LE(h.lrec.count, h.lrec.max_recs);
  }
}

TEST_F(RecParseTest, BinaryLengthBeyondTheBufferIsNotFollowed) {
  RecordSet& r = Lrec("", "t D N", 1);
  std::string block = Block(Bytes({0x0C, 0x1E, 0x03, 0x0F, 0x37, 0x39, 0x30}));
  // The block now claims 65535 bytes but holds ten. The reader has to stop at the end of the
  // string, so one record is found although three were asked for.
  block[1] = static_cast<char>(0xFF);
  block[2] = static_cast<char>(0xFF);
  EXPECT_EQ(ParseBinRecResponse(r, block, 3, host.env), 1);
}

// A first byte of 1 selects the binary reader, and the digit '1' (0x31) the ASCII one. Another
// binary type, here 3, is reported but returns 0 rather than -1, as no records were added. The
// stores are made once, even if the call then fails for want of a format.
TEST_F(RecParseTest, RepliesAreDispatchedOnTheirFirstByte) {
  RecordSet& r = host.lrec;
  r.max_data = 1;
  EXPECT_EQ(ParseRecResponse(r, Bytes({1, 3, 0}), 1, false, host.env), -1);  // no binary format
  EXPECT_EQ(host.init_calls, 1);                                              // stores made on first use
  EXPECT_EQ(ParseRecResponse(r, Bytes({3, 3, 0}), 1, false, host.env), 0);
  EXPECT_EQ(ParseRecResponse(r, "12:00 01-01-20 5", 1, false, host.env), -1);  // no ASCII format
  EXPECT_EQ(ParseBinRecResponse(r, "12:00", 1, host.env), -1);
  EXPECT_EQ(host.init_calls, 1);
  EXPECT_EQ(Shown(questions, "Error"),
            (std::vector<std::string>{"error: Data binary record formats have not been set.",
                                      "error: Non-data binary response",
                                      "error: Data ASCII record formats have not been set.",
                                      "error: Data starts with 0x31 ('1') rather than 0x01 ('\x01') in "
                                      "ParseBinRecResponse"}));
}

// ---- ASCII records ----

TEST_F(RecParseTest, AsciiRecordsFillRowsAndCount) {
  RecordSet& r = Lrec("%s %s %f %lx %d", "", 3);
  ParseOldFormat(r);
  // With a base year already known and wrap off, the instrument is not asked for its date. The
  // rows carry their own years, so 2020 does not enter their minute counts.
  host.base_year = 2020;
  const std::string text = "12:30 03-15-05 1.5 ff -7\n12:40 03-15-05 -2.25e1 7fffffff 42\n";
  EXPECT_EQ(ParseRecResponse(r, text, 2, false, host.env), 2);
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(r.TimeAt(1), "12:40");
  EXPECT_EQ(r.FloatAt(0, 0), 1.5f);
  EXPECT_EQ(r.UintAt(1, 0), 0xFFu);
  EXPECT_EQ(r.IntAt(2, 0), -7);
  EXPECT_EQ(r.FloatAt(0, 1), -22.5f);
  EXPECT_EQ(r.UintAt(1, 1), 0x7FFFFFFFu);
  EXPECT_EQ(r.minutes[1], Minutes(2005, 3, 15, 12, 40));
  EXPECT_EQ(host.date_queries, 0);  // the year was known and wrap is off
  EXPECT_TRUE(Shown(questions, "Error").empty());
}

TEST_F(RecParseTest, RecordsMayRunOverSeveralLines) {
  RecordSet& r = Lrec("%s %s %d %d", "", 2);
  host.base_year = 2020;
  // A record continues on lines that do not start with a time.
  const std::string text = "10:00 01-02-20 1\n2\n10:05 01-02-20 3\n4\n";
  EXPECT_EQ(ParseRecResponse(r, text, 2, false, host.env), 2);
  EXPECT_EQ(r.IntAt(1, 0), 2);
  EXPECT_EQ(r.TimeAt(1), "10:05");
  EXPECT_EQ(r.IntAt(0, 1), 3);
  EXPECT_EQ(r.IntAt(1, 1), 4);
}

// A date without a year takes the base year, and one with a year ignores it, whether the separator
// is a slash or a dash. 150 is past the end of the table and comes out as 2049.
TEST_F(RecParseTest, YearsComeFromTheDateOrTheBaseYear) {
  struct Case {
    const char* date;
    unsigned base_year;
    int year;
  } cases[] = {
      {"03/15", 2021, 2021}, {"03-15", 1999, 1999}, {"03/15/99", 2021, 1999},
      {"03/15/49", 2021, 2049}, {"3-15-150", 2021, 2049},
      {"03-15-2003", 2021, 2020},  // the date text keeps 8 characters: "03-15-20"
  };
  for (const Case& c : cases) {
    RecTestHost h;
    h.lrec.aformat = "%s %s %d";
    h.lrec.max_data = 1;
    h.base_year = c.base_year;
    const std::string text = std::string("06:07 ") + c.date + " 1\n";
    ASSERT_EQ(ParseRecResponse(h.lrec, text, 1, false, h.env), 1);
    EXPECT_EQ(h.lrec.minutes[0], Minutes(c.year, 3, 15, 6, 7)) << c.date;
  }
}

// Wrap is on, so each case asks the instrument exactly once, even if a year is known. Two-digit
// replies are expanded around 50 and four-digit ones taken as they are. A reply whose year reads
// as 0 gives 1950, and so does a failed query when no year was known before.
TEST_F(RecParseTest, TheDateQueryGivesTheBaseYear) {
  struct Case {
    const char* reply;
    int result;
    unsigned before, after;
  } cases[] = {
      {"12-16-26", 0, 0, 2026},     {"12/16/99", 0, 0, 1999},  {"12/16/2026", 0, 0, 2026},
      {"12-16-00", 0, 0, 1950},     {"bad cmd", 0, 0, 1950},   {"", -802, 0, 1950},
      {"", -802, 2024, 2024},       // a failed query keeps the year already known
      {"12-16-26", 0, 2024, 2026},  // with wrap on the year is asked again
  };
  for (const Case& c : cases) {
    RecTestHost h;
    h.lrec.aformat = "%s %s %d";
    h.lrec.max_data = 1;
    h.base_year = c.before;
    h.date_reply = c.reply;
    h.date_result = c.result;
    ASSERT_EQ(ParseRecResponse(h.lrec, "06:07 03/15 1\n", 1, true, h.env), 1);
    EXPECT_EQ(h.date_queries, 1);
    EXPECT_EQ(h.base_year, c.after) << c.reply;
    EXPECT_EQ(h.lrec.minutes[0], Minutes(static_cast<int>(c.after), 3, 15, 6, 7)) << c.reply;
  }
}

TEST_F(RecParseTest, WrapCarriesRowsIntoTheNextYear) {
  RecordSet& r = Lrec("%s %s %d", "", 1);
  // Gives 2024 as the starting year. The row of 01/01 would then lie before that of 12/31, so the
  // year moves on to 2025 for it and for the rows after it, and the new year is stored back in the
  // host.
  host.date_reply = "12-31-24";
  const std::string text = "23:00 12/31 1\n01:00 01/01 2\n05:00 01/02 3\n";
  ASSERT_EQ(ParseRecResponse(r, text, 3, true, host.env), 3);
  EXPECT_EQ(r.minutes[0], Minutes(2024, 12, 31, 23, 0));
  EXPECT_EQ(r.minutes[1], Minutes(2025, 1, 1, 1, 0));
  EXPECT_EQ(r.minutes[2], Minutes(2025, 1, 2, 5, 0));
  EXPECT_EQ(host.base_year, 2025u);
  // The next fetch goes on from the last row of the store.
  host.date_reply = "01-03-25";
  ASSERT_EQ(ParseRecResponse(r, "06:00 01/03 4\n", 1, true, host.env), 1);
  EXPECT_EQ(r.minutes[3], Minutes(2025, 1, 3, 6, 0));
}

// Asking past the end of the instrument's memory brings fewer records than asked for: only
// those become rows, each missing one is told, and nothing dated 1 January is made up.
TEST_F(RecParseTest, FewerRecordsThanAskedGiveOnlyTheRowsThatCame) {
  RecordSet& r = Lrec("%s %s %d %d", "", 2);
  host.base_year = 2020;
  r.count = 0;
  // Three records are asked for and one comes. Each missing one reads as -1, scanf's value for
  // input that ends before the first field; the expected 4 are time, date and two columns.
  ASSERT_EQ(ParseRecResponse(r, "10:00 01-02-20 1 2\n", 3, false, host.env), 1);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.IntAt(1, 0), 2);
  EXPECT_EQ(r.minutes[0], Minutes(2020, 1, 2, 10, 0));
  EXPECT_EQ(Shown(questions, "Error"), (std::vector<std::string>{"error: Read -1 data elements, expected 4",
                                                                 "error: Read -1 data elements, expected 4"}));
  // A line between records that holds no record is no row either.
  ASSERT_EQ(ParseRecResponse(r, "11:00 01-02-20 3 4\n\n12:00 01-02-20 5 6\n", 2, false, host.env), 2);
  // The empty line uses up neither a row nor one of the two records asked for: the count goes from
  // 1 to 3 and row 2 is the 12:00 record.
  EXPECT_EQ(r.count, 3u);
  EXPECT_EQ(r.TimeAt(2), "12:00");
  EXPECT_EQ(r.IntAt(0, 2), 5);
}

// With the year inferred, a short reply must not move the year on: the next fetch's records
// keep their own year and are found as the duplicates they are.
TEST_F(RecParseTest, ShortReplyDoesNotAdvanceTheInferredYear) {
  RecordSet& r = Lrec("%s %s %d", "", 1);
  host.date_reply = "06-15-24";
  // Ten are asked for and two arrive. Were the eight missing ones dated 1 January, they would lie
  // before 14 June and push the inferred year to 2025.
  ASSERT_EQ(ParseRecResponse(r, "09:00 06/14 1\n09:15 06/14 2\n", 10, true, host.env), 2);
  EXPECT_EQ(host.base_year, 2024u);
  // The first record repeats the last stored row. An equal time is not an earlier one, so the year
  // stays 2024 and both rows get the same minute count, by which one of the four rows is then
  // removed.
  ASSERT_EQ(ParseRecResponse(r, "09:15 06/14 2\n09:30 06/14 3\n", 2, true, host.env), 2);
  EXPECT_EQ(host.base_year, 2024u);
  EXPECT_EQ(r.minutes[2], Minutes(2024, 6, 14, 9, 15));
  EXPECT_EQ(RemoveDuplicateRecs(r), 1);
  EXPECT_EQ(r.count, 3u);
}

TEST_F(RecParseTest, TextsAreCutToTheirFields) {
  RecordSet& r = Lrec("%s %s %d", "", 1);
  host.base_year = 2020;
  // The time keeps five characters and the date eight. The rest of each word is skipped, not left
  // for the next field, so column 0 reads 5.
  ASSERT_EQ(ParseRecResponse(r, "123:456789 01-02-2020xxxxxxxx 5\n", 1, false, host.env), 1);
  EXPECT_EQ(r.TimeAt(0), "123:4");
  EXPECT_EQ(r.DateAt(0), "01-02-20");
  EXPECT_EQ(r.IntAt(0, 0), 5);
}

TEST_F(RecParseTest, ConversionsOutsideTheKnownSetStopTheRecord) {
  RecordSet& r = Lrec("%s %s %d %n %d", "", 2);
  host.base_year = 2020;
  // %n is outside the set and ends the scan after time, date and one value: 3 read, 4 expected.
  // The row is kept all the same, with its unread column at 0.
  ASSERT_EQ(ParseRecResponse(r, "10:00 01-02-20 1 2\n", 1, false, host.env), 1);
  EXPECT_EQ(r.IntAt(0, 0), 1);
  EXPECT_EQ(r.IntAt(1, 0), 0);
  EXPECT_EQ(Shown(questions, "Error"),
            (std::vector<std::string>{"error: Unrecognized format 'n' in vekInst::doParseRecResponse",
                                      "error: Read 3 data elements, expected 4"}));
}

// The scanner gives what the C library's scanf gives for the same (trusted) format.
TEST(RecScanTest, MatchesTheCLibraryOnWellFormedRecords) {
  // Each case pairs a format with a function that runs sscanf on it and returns the count, storing
  // the values as 32-bit images like the columns of a record set. The C formats say %5s and %8s
  // where the scanner gets a plain %s, because the scanner limits time and date to their fields by
  // itself.
  struct Case {
    const char* format;
    const char* text;
    int (*c_scan)(const char* text, char* t, char* d, uint32_t* slots);
  } cases[] = {
      {"%s %s %f %lx %d", "12:30 03-15-05 1.5 ff -7",
       [](const char* s, char* t, char* d, uint32_t* v) {
         float f;
         unsigned long x;
         int i;
         int n = std::sscanf(s, "%5s %8s %f %lx %d", t, d, &f, &x, &i);
         v[0] = std::bit_cast<uint32_t>(f), v[1] = static_cast<uint32_t>(x), v[2] = static_cast<uint32_t>(i);
         return n;
       }},
      {"%s %s %e %g %u %x", "  01:02\t12/31/99   +3.25E+02 -0.000125 4000000000 0XdeadBEEF",
       [](const char* s, char* t, char* d, uint32_t* v) {
         float e, g;
         unsigned u, x;
         int n = std::sscanf(s, "%5s %8s %e %g %u %x", t, d, &e, &g, &u, &x);
         v[0] = std::bit_cast<uint32_t>(e), v[1] = std::bit_cast<uint32_t>(g), v[2] = u, v[3] = x;
         return n;
       }},
      {"%s %s %ld,%d;%f", "00:00 01-01-50 -2147483648,+17;1e-3",
       [](const char* s, char* t, char* d, uint32_t* v) {
         // A long may have 64 bits, so it is read as one and then cut to the 32 bits of a column.
         long a;
         int b;
         float f;
         int n = std::sscanf(s, "%5s %8s %ld,%d;%f", t, d, &a, &b, &f);
         v[0] = static_cast<uint32_t>(a), v[1] = static_cast<uint32_t>(b), v[2] = std::bit_cast<uint32_t>(f);
         return n;
       }},
      {"%s %s %3d%d %*d %f", "00:00 01-01-50 12345 99 0.1",
       [](const char* s, char* t, char* d, uint32_t* v) {
         // The width splits 12345 into 123 and 45. %*d reads 99 but neither stores nor counts it,
         // so five fields are reported and 0.1 lands in the third column.
         int a, b;
         float f;
         int n = std::sscanf(s, "%5s %8s %3d%d %*d %f", t, d, &a, &b, &f);
         v[0] = static_cast<uint32_t>(a), v[1] = static_cast<uint32_t>(b), v[2] = std::bit_cast<uint32_t>(f);
         return n;
       }},
      {"%s %s %f %f %d", "10:00 01-01-20 1.0 oops 3",  // a mismatch stops both
       [](const char* s, char* t, char* d, uint32_t* v) {
         // Set to 0 because sscanf stops at "oops" and leaves b and c untouched, with a count of
         // 3. The columns behind the mismatch must then be 0 in the record set too.
         float a = 0, b = 0;
         int c = 0;
         int n = std::sscanf(s, "%5s %8s %f %f %d", t, d, &a, &b, &c);
         v[0] = std::bit_cast<uint32_t>(a), v[1] = std::bit_cast<uint32_t>(b), v[2] = static_cast<uint32_t>(c);
         return n;
       }},
      {"%s %s %f", "",
       [](const char* s, char* t, char* d, uint32_t* v) {
         // Empty input gives EOF, -1, not 0, and the scanner has to tell the two apart in the same
         // way.
         float a = 0;
         int n = std::sscanf(s, "%5s %8s %f", t, d, &a);
         v[0] = std::bit_cast<uint32_t>(a);
         return n;
       }},
  };
  for (const auto& c : cases) {
    char t[6] = {}, d[9] = {};
    uint32_t expected[8] = {};
    const int want = c.c_scan(c.text, t, d, expected);
    RecordSet r("LRec", 1);
    r.max_data = 4;
    ASSERT_EQ(InitRecordSet(r), 0);
    // The format is analysed once and can then be applied to a text for a given row, here row 0.
    const RecScanFormat format(c.format);
    EXPECT_EQ(format.Scan(c.text, r, 0), want) << c.format;
    EXPECT_STREQ(r.times[0].data(), t) << c.format;
    EXPECT_STREQ(r.dates[0].data(), d) << c.format;
    // All four columns are compared, including those the format does not reach, so a stray write
    // beyond the fields read would show.
    for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(r.data[k][0], expected[k]) << c.format << " column " << k;
  }
}

// The result is the number of values read. A blank before a number is skipped; text that is no
// number gives 0, while input that ends before a number gives -1, as with scanf.
TEST(RecScanTest, UnsignedListsReadLikeScanf) {
  unsigned n[3] = {};
  EXPECT_EQ(ScanUnsignedList("12-16-26", '-', n, 3), 3);
  EXPECT_EQ(n[2], 26u);
  EXPECT_EQ(ScanUnsignedList(" 3/15", '/', n, 3), 2);
  EXPECT_EQ(ScanUnsignedList("x", '/', n, 3), 0);
  EXPECT_EQ(ScanUnsignedList("  ", '/', n, 3), -1);
}
