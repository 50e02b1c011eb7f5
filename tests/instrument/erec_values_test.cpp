// SPDX-License-Identifier: GPL-3.0-or-later
// Values of the extended record shown in the items: type letters, bit fields, translations,
// formats, alarm colours, what changed, and the texts for the data service.
#include "instrument/erec_values.h"

#include <gtest/gtest.h>

#include <bit>

#include "instrument/erec_layout.h"
#include "instrument/screen_parse.h"
#include "screen_test_support.h"
#include "settings/preferences.h"

namespace {
// Puts hand-made records and item descriptions through ParseBinERecResponse, which fills in each
// item's value and colour and returns the set of items that changed. A Field is one data field:
// its type letter and its raw 32 bits, made with F or I. Item lines count fields from 1, where 1
// is the time and 2 the date, so the first Field of a record is field 3. Errors and warnings
// collect in `questions`, and a test that provokes several clears the boxes in between.
struct Field {
  char type;
  uint32_t raw;
};
// The bits are kept, not the number: a plain conversion would turn 1.5f into 1.
uint32_t F(float v) { return std::bit_cast<uint32_t>(v); }
uint32_t I(int32_t v) { return static_cast<uint32_t>(v); }

// A record of data fields 3, 4, ... with the time 12:30 and the date 12-16-26.
ERecValues Record(std::vector<Field> fields) {
  // `data[i]` is field i + 3 of an item line. The number of fields is not checked against the room
  // in the arrays.
  ERecValues v;
  v.valid = true;
  v.max_data = static_cast<unsigned>(fields.size());
  for (size_t i = 0; i < fields.size(); i++) {
    v.types[i] = fields[i].type;
    v.data[i] = fields[i].raw;
  }
  v.time = "12:30";
  v.date = "12-16-26";
  return v;
}

// Items from description lines, checked against `max_data`.
ScreenItems Items(const std::vector<std::string>& lines, unsigned max_data) {
  // `max_data` is given apart from any record, so that a test can pair items with a record of
  // fewer fields.
  ScreenItems items;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  ParseScreenDescription(text, '\n', max_data, items);
  return items;
}

class ERecValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  // The text one item line shows for a record.
  std::string Show(const std::string& line, const ERecValues& record) {
    // The items are made anew on each call, so no value or colour of an earlier record carries
    // over.
    ScreenItems items = Items({line}, record.max_data);
    ParseBinERecResponse(record, items);
    return items.items[0].value;
  }
  ScriptedQuestions questions;
};
}  // namespace

TEST_F(ERecValuesTest, GasUnitsFromBitsTwoAndThree) {
  // Field 4 holds 12, binary 1100. Bits 2 and 3 give 3, which counts from 0 to "mg/m3", while (1
  // 3) offers only words 1 and 3 as choices.
  const ERecValues record = Record({{'f', F(1.5f)}, {'N', 12}});
  ScreenItems items = Items({"Gas units:4.2-3x{ppb ppm ug/m3 mg/m3}(1 3)Tset gas unit %s"}, 2);
  ParseBinERecResponse(record, items);
  EXPECT_EQ(items.items[0].value, "mg/m3");
  EXPECT_EQ(items.items[0].choices, (std::vector<std::string>{"ppm", "mg/m3"}));
  EXPECT_TRUE(Problems(questions).empty());
}

TEST_F(ERecValuesTest, TheTypeLetterDecidesHowTheFieldIsRead) {
  // Capital letters read integers as unsigned and small ones as signed, so the same 32 one bits
  // show as 4294967295 for 'A' and -1 for 'c'. A float shown with "d" is cut towards zero: 12.9
  // gives 12 and -3.7 gives -3.
  struct Case {
    Field field;
    const char* format;
    const char* shown;
  } cases[] = {
      {{'A', 0xFFFFFFFFu}, "d", "4294967295"}, {{'C', 200}, "d", "200"},     {{'L', 0x1F}, "x", "1f"},
      {{'M', 70000}, "d", "70000"},            {{'N', 65535}, "d", "65535"}, {{'c', I(-1)}, "d", "-1"},
      {{'l', I(-5)}, "d", "-5"},               {{'m', I(-2)}, "d", "-2"},    {{'n', I(-300)}, "d", "-300"},
      {{'l', I(-1)}, "x", "ffffffff"},         {{'f', F(1.5f)}, "f", "1.5"}, {{'e', F(2.25f)}, "f2", "2.25"},
      {{'E', F(3.0f)}, "f", "3"},              {{'f', F(12.9f)}, "d", "12"}, {{'f', F(-3.7f)}, "d", "-3"},
      {{'f', F(0.5f)}, "f3", "0.500"},         {{'n', 5}, "b4", "0101"},     {{'N', 1}, "b", "00000000000000000000"},
  };
  for (const Case& c : cases) {
    // Clearing here ties a reported problem to the case that caused it.
    questions.boxes.clear();
    EXPECT_EQ(Show(std::string("X:3") + c.format, Record({c.field})), c.shown) << c.field.type << " " << c.format;
    EXPECT_TRUE(Problems(questions).empty()) << c.field.type << " " << c.format;
  }
  EXPECT_EQ(Show("Time:1s", Record({{'f', 0}})), "12:30");
  EXPECT_EQ(Show("Date:2s", Record({{'f', 0}})), "12-16-26");
}

// The messages give the letter as its character code: 122 is 'z' and 115 is 's'. An unknown type
// reads as 0, while an unknown format still shows the integer.
TEST_F(ERecValuesTest, AnUnknownTypeOrFormatIsReported) {
  EXPECT_EQ(Show("X:3d", Record({{'z', 7}})), "0");
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"error: Unrecognized type 122 in vekInstDialog::ParseBinERecResponse"}));
  questions.boxes.clear();
  EXPECT_EQ(Show("X:3s", Record({{'n', 7}})), "7");
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"warning: Unrecognized format 115 in ParseERecResponse"}));
}

TEST_F(ERecValuesTest, BitFieldsCoverTheWholeWord) {
  // All 32 bits are the edge case, since shifting a 32-bit one by 32 to build the mask is
  // undefined in C++. In the partial case, bits 4 to 7 of 0xAB are 0xA.
  EXPECT_EQ(Show("X:3.0-31x", Record({{'L', 0x80000001u}})), "80000001");
  EXPECT_EQ(Show("X:3.31x", Record({{'L', 0x80000000u}})), "1");
  EXPECT_EQ(Show("X:3.4-7x", Record({{'L', 0xABu}})), "a");
  // A float has no integer bits to take.
  EXPECT_EQ(Show("X:3.0-3d", Record({{'f', F(7.0f)}})), "0");
}

TEST_F(ERecValuesTest, TranslationsOutOfRangeAreCorrectedWithAWarning) {
  // Four words have the indexes 0 to 3, so 7 is taken as 3 and shows "d". The format letter does
  // not matter while a word is found.
  EXPECT_EQ(Show("Mode:3x{a b c d}", Record({{'N', 7}})), "d");
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"warning: Out of range intval (7) for \"Mode\" corrected to max (3)"}));
  questions.boxes.clear();
  EXPECT_EQ(Show("Mode:3x{a b c d}", Record({{'l', I(-2)}})), "a");
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"warning: Negative intval (-2) for \"Mode\" corrected to 0"}));
  // Kind I shows through translations even when the list is empty: the number shows instead.
  questions.boxes.clear();
  EXPECT_EQ(Show("Avg:3d{}Iset avg %d", Record({{'N', 4}})), "4");
}

TEST_F(ERecValuesTest, PrecisionFromAnotherField) {
  // "*4" takes the number of decimals from field 4, here 2. The second value shows the digits of
  // the nearest float to 1.23456, not rounding noise of the formatter.
  EXPECT_EQ(Show("X:3f*4", Record({{'f', F(1.23456f)}, {'n', 2}})), "1.23");
  EXPECT_EQ(Show("X:3f*4", Record({{'f', F(1.23456f)}, {'n', 40}})), "1.2345600128");  // at most 10 decimals
}

TEST_F(ERecValuesTest, AFieldBeyondTheRecordReadsTheLastField) {
  // Field 7 passes the check against 6 data fields, which allows up to 8. The record below ends at
  // field 5, so the item shows that field's value, 3.
  ScreenItems items = Items({"X:7d"}, 6);
  const ERecValues record = Record({{'n', 1}, {'n', 2}, {'n', 3}});  // the layout lost three fields
  ParseBinERecResponse(record, items);
  EXPECT_EQ(items.items[0].value, "3");
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"warning: Source (7) is greater than max_data (3 + 3); adjusting."}));
}

TEST_F(ERecValuesTest, AlarmColoursFromTheBitPair) {
  // "@4.14" reads bits 14 and 15 of field 4 as a pair: 14 alone is blue, 15 alone red, both white
  // and neither black. The last case sets the neighbours, bits 13 and 16, which must not count.
  struct Case {
    uint32_t flags;
    TColor colour;
  } cases[] = {{3u << 14, White}, {1u << 14, Blue}, {1u << 15, Red}, {0, Black}, {1u << 13 | 1u << 16, Black}};
  for (const Case& c : cases) {
    ScreenItems items = Items({"CO conc:3f@4.14"}, 2);
    ParseBinERecResponse(Record({{'f', F(1.0f)}, {'l', c.flags}}), items);
    EXPECT_EQ(items.items[0].value_colour, c.colour) << c.flags;
  }
  // Bit 31 has no pair above it: only the low colour.
  ScreenItems items = Items({"X:3f@4.31"}, 2);
  ParseBinERecResponse(Record({{'f', F(1.0f)}, {'L', 0x80000000u}}), items);
  EXPECT_EQ(items.items[0].value_colour, Blue);
}

TEST_F(ERecValuesTest, OnlyChangedItemsAreReported) {
  ScreenItems items = Items({"A:3f", "B:4d@5.0", "Heading", "C:\"fixed\"", "D:3f"}, 3);
  ERecValues record = Record({{'f', F(1.0f)}, {'n', 2}, {'l', 0}});
  ItemChanges first = ParseBinERecResponse(record, items);
  // A, B and D got their values; a heading and a fixed label have no field.
  EXPECT_EQ(first.to_string().substr(kItemSlots - 5), "10011");
  // Change is measured against what the items already hold, so the same record a second time
  // reports nothing.
  EXPECT_TRUE(ParseBinERecResponse(record, items).none());
  record.data[2] = 1;  // only B's alarm
  ItemChanges alarm = ParseBinERecResponse(record, items);
  EXPECT_EQ(alarm.count(), 1u);
  EXPECT_TRUE(alarm.test(1));
  EXPECT_EQ(items.items[1].value_colour, Blue);
  // Field 3 is shown by both A and D, so one changed field reports two items.
  record.data[0] = F(2.0f);
  ItemChanges value = ParseBinERecResponse(record, items);
  EXPECT_EQ(value.count(), 2u);
  EXPECT_TRUE(value.test(0) && value.test(4));
  EXPECT_TRUE(ParseBinERecResponse(ERecValues{}, items).none());  // no record: nothing shown
}

TEST_F(ERecValuesTest, TextsForTheDataService) {
  ScreenItems items = Items({"Conc NO\x04:3f", "Time:1s", "Date:2s", "Delta:4d", "Heading", "", "Prog:\"64C 1.2\""}, 2);
  ParseBinERecResponse(Record({{'f', F(1.5f)}, {'l', I(-4)}}), items);
  // Names, values and kinds have one entry for each item in the same order, which lets a client
  // match them by position. The empty line has no entry, a heading has a single space as its
  // value, and times and dates have a space in front.
  EXPECT_EQ(ItemValuesText(items), "1.5\t 12:30\t 12-16-26\t-4\t \t64C 1.2");
  EXPECT_EQ(ItemNamesText(items), "Conc NOx\tTime\tDate\tDelta\tHeading\tProg");
  // Numbers, texts (times, dates and labels, even one that looks like a number) and headings.
  EXPECT_EQ(ItemKindsText(items), "nttnht");
  // Translated words and bit patterns count as text; only the plain number is 'n'. No record has
  // been read into these items, so the kinds come from the description alone.
  ScreenItems more = Items({"Mode:4.0-1x{local remote}", "Bits:4x", "Count:4d"}, 2);
  EXPECT_EQ(ItemKindsText(more), "ttn");
}

TEST_F(ERecValuesTest, ERecLayoutFormatLines) {
  RecordSet erec("ERec", 1);
  ScreenItems items;
  // The binary line counts one field more than the ASCII line.
  EXPECT_EQ(ParseERecLayoutResponse(erec, "  %s %s %f %lx\nt D f L f\nCO:3f\n", '\n', items), 0);
  EXPECT_EQ(erec.aformat, "%s %s %f %lx");
  EXPECT_EQ(erec.bformat, "t D f L f");
  EXPECT_EQ(erec.max_data, 3u);
  EXPECT_EQ(std::string(erec.types.data(), 3), "fLf");
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{
                                     "error: Number of fields in ASCII (4) and binary (5) EREC formats do not agree.",
                                     "warning: Using maximum of ASCII and binary number of records"}));
  EXPECT_EQ(items.items[0].name, "CO");

  questions.boxes.clear();
  // The text ends after the ASCII line, which gives -1, yet that line has already been stored in
  // `aformat`.
  EXPECT_EQ(ParseERecLayoutResponse(erec, "%s %s %f %f %d", '\n', items), -1);
  EXPECT_EQ(erec.aformat, "%s %s %f %f %d");
  EXPECT_EQ(erec.max_data, 3u);
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"error: Ran out off end of ERec Layout string!"}));
  questions.boxes.clear();
  // An empty binary line means there is no binary format, so the field counts are not compared.
  EXPECT_EQ(ParseERecLayoutResponse(erec, "%s %s %f\n\n", '\n', items), 0);
  EXPECT_TRUE(Problems(questions).empty());
}

TEST_F(ERecValuesTest, FieldNumbersAreCheckedAgainstTheLayout) {
  RecordSet erec("ERec", 1);
  ScreenItems items;
  // Time, date and ten floats make 12 fields. Numbers outside 1 to 12 are reported and moved to
  // the nearer end, so 15 becomes 12 and 0 becomes 1, and both items still show a value.
  std::string layout = "%s %s";
  for (int i = 0; i < 10; i++) layout += " %f";
  EXPECT_EQ(ParseERecLayoutResponse(erec, layout + "\n\nA:15f\nB:0s\n", '\n', items), 0);
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"error: Value 15 cannot be more than 12: A:15f",
                                                           "error: Value 0 cannot be 0: B:0s"}));
  EXPECT_EQ(items.items[0].field, 12u);
  EXPECT_EQ(items.items[1].field, 1u);
  ERecValues record = Record(std::vector<Field>(10, {'f', F(9.5f)}));
  ParseBinERecResponse(record, items);
  EXPECT_EQ(items.items[0].value, "9.5");
  EXPECT_EQ(items.items[1].value, "12:30");  // field 1 is the time
}

TEST_F(ERecValuesTest, ItemsStandInTwoColumnsOfTheHeadingsHeight) {
  // The left heading sets the top and the row height, 118 - 100 = 18, for both columns; the right
  // one gives only its left and right edges. Index 21 is the last row on the left, at 100 + 21 *
  // 18 = 478, and index 22 starts the right column at 100, not at 90.
  const ItemRect left{10, 100, 200, 118}, right{220, 90, 400, 108};
  struct Case {
    int index;
    ItemRect rect;
  } cases[] = {{0, {10, 100, 200, 118}}, {1, {10, 118, 200, 136}}, {21, {10, 478, 200, 496}},
               {22, {220, 100, 400, 118}}, {43, {220, 478, 400, 496}}};
  for (const Case& c : cases) EXPECT_EQ(ItemLayout(c.index, kFullItems, left, right), c.rect) << c.index;
  // The list opens at the item's lower edge, 518. The item's upper edge is passed along as
  // `above_y`, and the second argument comes back as `bottom`.
  const ChoicePlace place = ChoicePlaceAt({300, 500, 480, 518}, 540);
  EXPECT_EQ(place.x, 300);
  EXPECT_EQ(place.y, 518);
  EXPECT_EQ(place.above_y, 500);
  EXPECT_EQ(place.bottom, 540);
}
