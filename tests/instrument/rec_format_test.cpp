// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/rec_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>

#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Holds a record set with room for ten rows of four columns: two floats, the flags and a signed
// integer. The flags sit in column 2 on purpose, so that their place in the output shows that the
// formatter moves them.
class RecFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    recs.max_data = 4;
    ASSERT_EQ(InitRecordSet(recs), 0);
    recs.titles = {"NO", "NO2", "Flags", "CO"};
    recs.types = {'f', 'f', 'A', 'n'};
  }
  // Adds a row with the given time, date, values and flag value.
  void AddRow(const char* time, const char* date, float no, float no2, uint32_t flags, int32_t co) {
    // The old count is the new row's index. Nothing checks it against the ten rows, so tests that
    // loop set count back to 0 first.
    const unsigned r = recs.count++;
    std::snprintf(recs.times[r].data(), kTimeTextSize, "%s", time);
    std::snprintf(recs.dates[r].data(), kDateTextSize, "%s", date);
    recs.SetFloat(0, r, no);
    recs.SetFloat(1, r, no2);
    // The flags go in as a raw 32-bit value, while SetFloat and SetInt take typed values for the
    // same kind of slot.
    recs.data[2][r] = flags;
    recs.SetInt(3, r, co);
  }
  ScriptedQuestions questions;
  RecordSet recs{"LRec", 10};
};
}  // namespace

// Titles are right-aligned to eight characters. The flags title comes straight after the date,
// although it is third in the list, and the other titles keep their order.
TEST_F(RecFormatTest, TitleLinePutsTheFlagsFirst) {
  EXPECT_EQ(FormatRec(recs, 0, 1, true, "  ", "\n", false),
            std::string("Time ") + "  " + " Date" + "  " + "   Flags" + "  " + "      NO" + "  " + "     NO2" + "  " +
                "      CO" + "\n");
  // The flags title is found regardless of case and printed as "Flags". A 15-character title is
  // not cut but widens its column, the column without a title is dropped, and an empty line end
  // leaves a zero character instead.
  recs.titles = {"NO", "Long title here", "flags"};
  EXPECT_EQ(FormatRec(recs, 0, 1, true, " ", "", false),
            std::string("Time ") + " " + " Date" + " " + "   Flags" + " " + "      NO" + " " + "Long title here" + '\0');
}

// Floats print with six significant digits as "%g" does, right-aligned to eight. 1234567 becomes
// 1.23457e+06, which is eleven characters, and 2147483647 is ten: wide values push the line out
// rather than being cut.
TEST_F(RecFormatTest, RowsShowValuesByTypeInTheirColumns) {
  AddRow("12:30", "03-15-05", 123.45f, 1e-5f, 9, -7);
  AddRow("12:40", "03-15-05", 1234567.0f, 0.5f, 0xFFFF, 2147483647);
  EXPECT_EQ(FormatRec(recs, 0, 2, false, " ", "\n", false),
            "12:30  03-15-05 LH------   123.45    1e-05       -7\n"
            "12:40  03-15-05 ???????? 1.23457e+06      0.5 2147483647\n");
}

// Each flag symbol takes two bits, lowest pair first: 0 is '-', 1 is 'L', 2 is 'H' and 3 is '?'.
// So 9, binary 1001, gives L then H, and 0xE4, binary 11100100, gives -LH?. Bits above the lowest
// sixteen do not show as symbols but do appear in the raw hex form, which is not padded.
TEST_F(RecFormatTest, FlagsShowAsSymbolsOrRaw) {
  struct Case {
    uint32_t flags;
    bool raw;
    const char* shown;
  } cases[] = {
      {9, false, "LH------"},  {9, true, "9"},          {0, false, "--------"},
      {0xE4, false, "-LH?----"}, {0x3FFFF, true, "3ffff"}, {0x30000, false, "--------"},
  };
  for (const Case& c : cases) {
    recs.count = 0;
    AddRow("00:00", "01-01-20", 0, 0, c.flags, 0);
    prefs.rawflags = c.raw;
    const std::string line = FormatRec(recs, 0, 1, false, "\t", "", false);
    // Time, tab, date with its leading space, and tab take 5 + 1 + 9 + 1 = 16 characters, so the
    // search from 16 finds the tab that ends the flag text.
    EXPECT_EQ(line.substr(0, line.find('\t', 16)), std::string("00:00\t 01-01-20\t") + c.shown) << c.flags;
  }
}

TEST_F(RecFormatTest, LayoutCapableInstrumentsKeepFlagsInColumnZero) {
  recs.titles = {"Flags", "NO2", "NO", "CO"};
  AddRow("00:00", "01-01-20", 0, 2.5f, 0, 1);
  // AddRow writes its flags argument to column 2, which is an ordinary column in this layout, so
  // the value to be shown as flags has to be put into column 0 by hand. 2 is the lowest pair
  // holding H.
  recs.data[0][0] = 2;  // column 0: the flag value
  EXPECT_EQ(FormatRec(recs, 0, 1, false, " ", "\n", true), "00:00  01-01-20 H-------      2.5        0        1\n");
}

TEST_F(RecFormatTest, TheColumnWalkStopsAtTheFirstColumnWithoutTitle) {
  // Without a flags title the flag field shows dashes, even though column 2 holds 9.
  recs.titles = {"NO"};
  AddRow("00:00", "01-01-20", 1.5f, 2, 9, 3);
  EXPECT_EQ(FormatRec(recs, 0, 1, false, " ", "\n", false), "00:00  01-01-20 --------      1.5\n");
  recs.titles = {"NO", "NO2", "X", "CO", "More"};  // more titles than columns
  recs.types = {'f', 'f', 'q', 'n'};
  EXPECT_EQ(FormatRec(recs, 0, 1, false, " ", "\n", false),
            "00:00  01-01-20 --------      1.5        2 ????        3\n");
}

TEST_F(RecFormatTest, EmptyLineEndGivesZeroTerminatedRows) {
  AddRow("01:00", "01-01-20", 1, 2, 0, 3);
  AddRow("02:00", "01-01-20", 4, 5, 0, 6);
  const std::string out = FormatRec(recs, 0, 2, false, "\t", "", false);
  // c_str() stops at the first zero, so this is the first row alone. The second begins one
  // character further on, and with rows of equal length the whole is twice the length plus two
  // zeros.
  const std::string first = out.c_str();
  EXPECT_EQ(first, "01:00\t 01-01-20\t--------\t       1\t       2\t       3");
  EXPECT_EQ(out.size(), first.size() * 2 + 2);
  EXPECT_EQ(std::string(out.c_str() + first.size() + 1), "02:00\t 01-01-20\t--------\t       4\t       5\t       6");
}

TEST_F(RecFormatTest, RowsPastTheCountAreLeftOut) {
  AddRow("01:00", "01-01-20", 1, 2, 0, 3);
  EXPECT_EQ(FormatRec(recs, 0, 5, false, " ", "\n", false).size(),
            FormatRec(recs, 0, 1, false, " ", "\n", false).size());
  EXPECT_EQ(FormatRec(recs, 1, 1, false, " ", "\n", false), "");
  // 4000000000 + 1000000000 does not fit in 32 bits and would wrap to 705032704, so an end found
  // by plain addition would lie below the start. The result must still be empty.
  EXPECT_EQ(FormatRec(recs, 4000000000u, 1000000000u, false, " ", "\n", false), "");
}

TEST_F(RecFormatTest, FloatsReadAsPrintfWritesThem) {
  recs.titles = {"V"};
  const float values[] = {0.0f, -0.0f, 1.0f, 123456.0f, 1234567.0f, 0.0001f, 0.00001f, 3.14159265f, -2.5e-20f,
                          1e30f, 16777216.0f};
  for (float v : values) {
    recs.count = 0;
    AddRow("00:00", "01-01-20", v, 0, 0, 0);
    char want[64];
    // printf itself supplies the expected text, with the field width of eight. The title list has
    // no flags entry, hence the fixed dashes.
    std::snprintf(want, sizeof want, "00:00  01-01-20 -------- %*g\n", 8, static_cast<double>(v));
    EXPECT_EQ(FormatRec(recs, 0, 1, false, " ", "\n", false), want) << v;
  }
}

// Every kind of float, from the smallest to the largest, as printf's "%g" writes it.
TEST(FloatG, AsPrintfWritesIt) {
  char got[64], want[64];
  // FloatG returns the position after its last character and writes no terminator, so the zero is
  // added here before the texts are compared.
  auto check = [&](float v) {
    *FloatG(got, v) = '\0';
    std::snprintf(want, sizeof want, "%g", static_cast<double>(v));
    return std::string(got) == want;
  };
  int wrong = 0;
  // The odd step visits about 65,550 bit patterns across all signs and exponents. The counter has
  // 64 bits because a 32-bit one could never exceed 0xFFFFFFFF and the loop would not end. Ten
  // mismatches are enough to stop.
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFu && wrong < 10; bits += 65521) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (!check(v)) {
      ++wrong;
      ADD_FAILURE() << "bits " << std::hex << bits << ": " << got << " instead of " << want;
    }
  }
  // Chosen around the places where "%g" changes form: below 1e-4 and from 1e6 upward it uses an
  // exponent. 999999.5 is below the limit but rounds to six digits as 1e+06. The rest cover the
  // smallest subnormal, signed zero, infinities and NaN.
  for (float v : {1e-5f, 9.99999e-5f, 1e-4f, 999999.0f, 1e6f, 999999.5f, 100000.0f, 0.1f, 1e38f, 1e-45f,
                  -1.5f, 123.456f, 1.0f / 3.0f, 16777216.0f, -0.0f, 0.0f, INFINITY, -INFINITY, NAN})
    EXPECT_TRUE(check(v)) << got << " instead of " << want;
}
