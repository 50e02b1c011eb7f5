// SPDX-License-Identifier: GPL-3.0-or-later
// The screen description language: item lines, slots, checks, and what a slot makes of its item
// and button.
#include "instrument/screen_parse.h"

#include <gtest/gtest.h>

#include "screen_test_support.h"
#include "settings/preferences.h"

namespace {
// Follows a screen description from text to configured slots. ParseItemLine splits one line into
// its parts and corrects values out of range, ApplyItemLine turns such a line into the item and
// button of one slot, and ParseScreenDescription does this for a whole text spread over 44 slots
// in two columns of 22. Messages raised on the way are collected in the fixture's questions
// member, from which Problems picks errors and warnings.
class ScreenParse : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  // Parses from offset 0 with a newline as the separator. The parser advances the offset it is
  // given, so end receives the place where it stopped.
  ItemLine Parse(const std::string& text, unsigned max_data = 30, size_t* end = nullptr) {
    size_t at = 0;
    ItemLine line = ParseItemLine(text, at, '\n', max_data);
    if (end) *end = at;
    return line;
  }
  ScriptedQuestions questions;
};

// Joins the slots from..to, both included, with "|" and writes "-" for a hidden one, so that a
// whole column can be compared as one string.
std::string Slots(const ScreenItems& items, int from, int to) {
  std::string s;
  for (int i = from; i <= to; i++) s += (i > from ? "|" : "") + (items.items[i].hidden ? "-" : items.items[i].name);
  return s;
}
}  // namespace

TEST_F(ScreenParse, EveryPartOfAnItemLine) {
  // Has the parts in their fixed order: name, field, bits, format, translations, selections, kind,
  // command, extra text. Bits 12-13 can hold four codes, hence four translations, and "next" must
  // not leak into the extra text.
  ItemLine a = Parse("Mode:4.12-13x{local remote service service}(0 1)Tset mode %s|extra words\nnext");
  EXPECT_EQ(a.name, "Mode");
  EXPECT_TRUE(a.has_field);
  EXPECT_EQ(a.field, 4u);
  EXPECT_TRUE(a.has_bitfield);
  EXPECT_EQ(a.bit_start, 12);
  EXPECT_EQ(a.bit_end, 13);
  EXPECT_EQ(a.format, 'x');
  EXPECT_EQ(a.translations, (std::vector<std::string>{"local", "remote", "service", "service"}));
  EXPECT_EQ(a.selections, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(a.kind, 'T');
  EXPECT_EQ(a.command, "set mode %s");
  EXPECT_EQ(a.extra, "extra words");

  // The picture runs up to the semicolon, so the colon inside "hh:mm" does not end it.
  ItemLine t = Parse("Time:1sBhh:mm;set time %s");
  EXPECT_EQ(t.field, 1u);
  EXPECT_EQ(t.format, 's');
  EXPECT_EQ(t.kind, 'B');
  EXPECT_EQ(t.picture, "hh:mm");
  EXPECT_EQ(t.command, "set time %s");

  ItemLine c = Parse("CO conc:3f@16.14");
  // -1 stands for no precision given, which keeps it apart from an explicit 0.
  EXPECT_EQ(c.precision, -1);
  EXPECT_TRUE(c.has_alarm);
  EXPECT_EQ(c.alarm_source, 16u);
  EXPECT_EQ(c.alarm_bit, 14);

  ItemLine p = Parse("  Chamber:10f1@16.8");
  EXPECT_EQ(p.name, "  Chamber");  // leading blanks indent sub-items
  EXPECT_EQ(p.precision, 1);

  ItemLine i = Parse("X:5f*7@9");
  EXPECT_TRUE(i.indirect);
  // With "*" the number names the field that holds the precision, not a count of digits.
  EXPECT_EQ(i.precision, 7);
  EXPECT_EQ(i.alarm_bit, 0);  // an alarm without a bit uses bit 0

  ItemLine b = Parse("Bits:6.3b4");
  EXPECT_EQ(b.bit_start, 3);
  EXPECT_EQ(b.bit_end, 3);  // without "-" the field is one bit
  EXPECT_EQ(b.format, 'b');
  EXPECT_EQ(b.precision, 4);

  ItemLine l = Parse("Prog:\"prog_ver\"");
  EXPECT_TRUE(l.has_label);
  EXPECT_EQ(l.label, "prog_ver");
  EXPECT_FALSE(l.has_field);

  // The literal is split because a hex escape takes every hex digit that follows, and the "C"
  // would become part of it. Without a colon the whole line is the name.
  ItemLine h = Parse("Temperature (\xB0" "C)");
  EXPECT_EQ(h.name, "Temperature (\xB0" "C)");
  EXPECT_FALSE(h.has_field);
  EXPECT_EQ(h.kind, 0);

  ItemLine u = Parse("Unit:7x{a_b c}N  send it");
  EXPECT_EQ(u.translations, (std::vector<std::string>{"a b", "c"}));  // '_' stands for a blank
  EXPECT_EQ(u.command, "  send it");
}

TEST_F(ScreenParse, AnItemEndsAtACharacterThatFitsNoPartAndTheNextSlotStartsThere) {
  size_t end = 0;
  const std::string text = "Flow:9f zz\nnext";
  ItemLine line = Parse(text, 30, &end);
  EXPECT_EQ(line.format, 'f');
  // The blank itself is not consumed, so a following slot would begin with " zz".
  EXPECT_EQ(text.substr(end), " zz\nnext");
  // After a whole item one separator is skipped.
  Parse("Flow:9f\nnext", 30, &end);
  // "Flow:9f" has 7 characters and the newline is the 8th, so 8 is the start of "next".
  EXPECT_EQ(end, 8u);
}

TEST_F(ScreenParse, TextPartsKeep127Characters) {
  const std::string long_name(200, 'n');
  EXPECT_EQ(Parse(long_name + ":3f").name.size(), 127u);
  // The characters beyond the limit are still skipped, so the field after the long name is read
  // correctly.
  EXPECT_EQ(Parse(long_name + ":3f").field, 3u);
}

// Checks while parsing: the message, then the corrected value.
TEST_F(ScreenParse, OutOfRangeValuesAreReportedAndCorrected) {
  // The highest valid field number is max_data + 2, which is 12 for the 10 columns used here. A
  // value out of range moves to the nearest allowed one: bit 33 becomes 32, and an alarm source of
  // 2 becomes 3.
  struct Case {
    const char* line;
    unsigned max_data;
    const char* message;
    uint32_t field, alarm_source;
    int bit_start, bit_end, precision, alarm_bit;
  } cases[] = {
      {"Z:0f", 10, "Value 0 cannot be 0: Z:0f", 1, 0, 0, 0, -1, 0},
      {"Z:15f", 10, "Value 15 cannot be more than 12: Z:15f", 12, 0, 0, 0, -1, 0},
      {"Z:3.33-5x", 10, "Bitfield start 33 cannot be greater than 32: Z:3.33-5x", 3, 0, 32, 5, -1, 0},
      {"Z:3.1-40x", 10, "Bitfield end 40 cannot be greater than 32: Z:3.1-40x", 3, 0, 1, 32, -1, 0},
      {"Z:3f11", 10, "Precision specifier 11 cannot be greater than 10: Z:3f11", 3, 0, 0, 0, 10, 0},
      {"Z:3f*13", 10, "Indirect precision specifier 13 cannot be greater than number of fields 12: Z:3f*13", 3, 0, 0,
       0, 12, 0},
      {"Z:3f*2", 10, "Indirect precision specifier 2 cannot be less than 3: Z:3f*2", 3, 0, 0, 0, 3, 0},
      {"Z:3f@13.1", 10, "Alarm source 13 cannot be greater than number of fields 12: Z:3f@13.1", 3, 12, 0, 0, -1, 1},
      {"Z:3f@2.1", 10, "Alarm source 2 cannot be less than 3: Z:3f@2.1", 3, 3, 0, 0, -1, 1},
      {"Z:3f@9.32", 10, "Alarm bitfield 32 cannot be greater than 31: Z:3f@9.32", 3, 9, 0, 0, -1, 31},
  };
  for (const Case& c : cases) {
    questions.boxes.clear();
    // The second line shows that the message quotes only the line at fault.
    ItemLine line = Parse(std::string(c.line) + "\nnext line", c.max_data);
    EXPECT_EQ(Problems(questions), std::vector<std::string>{std::string("error: ") + c.message}) << c.line;
    EXPECT_EQ(line.field, c.field) << c.line;
    EXPECT_EQ(line.alarm_source, c.alarm_source) << c.line;
    EXPECT_EQ(line.bit_start, c.bit_start) << c.line;
    EXPECT_EQ(line.bit_end, c.bit_end) << c.line;
    EXPECT_EQ(line.precision, c.precision) << c.line;
    EXPECT_EQ(line.alarm_bit, c.alarm_bit) << c.line;
  }
}

TEST_F(ScreenParse, FormFeedPadsTheLeftColumnAndCarriageReturnEndsTheDescription) {
  std::string text;
  // Ten lines fill slots 0 to 9. The form feed then empties 10 to 21 and goes on at 22, the top of
  // the right column, where five more lines fill 22 to 26. The carriage return empties the rest,
  // up to 43.
  for (int i = 0; i < 10; i++) text += "L" + std::to_string(i) + ":3f\n";
  text += "\f";
  for (int i = 0; i < 5; i++) text += "R" + std::to_string(i) + ":4f\n";
  text += "\r";
  ScreenItems items;
  // Slots that had items before become empty too.
  for (ScreenItem& item : items.items) item.hidden = false, item.name = "old";
  ASSERT_EQ(ParseScreenDescription(text, '\n', 10, items), 0);
  EXPECT_EQ(Slots(items, 0, 10), "L0|L1|L2|L3|L4|L5|L6|L7|L8|L9|-");
  EXPECT_EQ(Slots(items, 11, 21), "-|-|-|-|-|-|-|-|-|-|-");
  EXPECT_EQ(Slots(items, 22, 27), "R0|R1|R2|R3|R4|-");
  EXPECT_EQ(Slots(items, 28, 43), "-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-");
  EXPECT_TRUE(Problems(questions).empty());
}

TEST_F(ScreenParse, FormFeedAndCarriageReturnInTheRightColumnKeepTheRemainingSlots) {
  ScreenItems items;
  std::string full;
  // Fills all 44 slots, so that any slot the second description leaves alone can be recognised by
  // its "I" name.
  for (int i = 0; i < 44; i++) full += "I" + std::to_string(i) + ":3f\n";
  ASSERT_EQ(ParseScreenDescription(full, '\n', 10, items), 0);
  EXPECT_EQ(items.items[43].name, "I43");

  // A left column of 22 lines, then a form feed and the reply's end at once.
  std::string text;
  // These 22 lines use up the left column, so the next slot is already 22 when the form feed
  // arrives. Nothing is left to pad, and the carriage return there leaves the right column as it
  // was.
  for (int i = 0; i < 22; i++) text += "N" + std::to_string(i) + ":4f\n";
  text += "\f\r";
  ASSERT_EQ(ParseScreenDescription(text, '\n', 10, items), 0);
  EXPECT_EQ(items.items[21].name, "N21");
  EXPECT_EQ(Slots(items, 22, 24), "I22|I23|I24");
  EXPECT_EQ(items.items[43].name, "I43");
}

TEST_F(ScreenParse, TheEndOfTheTextGivesEmptySlotsAndLinesPastTheLastSlotAreIgnored) {
  ScreenItems items;
  // The last line has no newline; it still counts as an item.
  ASSERT_EQ(ParseScreenDescription("A:3f\nB:3f", '\n', 10, items), 0);
  EXPECT_EQ(Slots(items, 0, 2), "A|B|-");
  std::string many;
  // Sixty lines meet 44 slots: M43 is the last one stored, and the entry behind it must stay
  // without a name.
  for (int i = 0; i < 60; i++) many += "M" + std::to_string(i) + "\n";
  ASSERT_EQ(ParseScreenDescription(many, '\n', 10, items), 0);
  EXPECT_EQ(items.items[43].name, "M43");
  EXPECT_TRUE(items.items[44].name.empty());
}

TEST_F(ScreenParse, ASlotConfiguresItsItemAndButton) {
  struct Case {
    const char* line;
    bool visible_button;
    // Translations can serve the button's choices alone: the "L" line offers "Code 0" and "Code 1"
    // but leaves has_translations false. Without a selection list the selections count up from 0,
    // one for each translation; with one, each number picks its translation, so (1 3) offers "ppm"
    // and "mg/m3".
    bool has_translations, text_selection;
    std::vector<int32_t> selections;
    std::vector<std::string> choices;
  } cases[] = {
      {"Gas units:4.2-3x{ppb ppm ug/m3 mg/m3}(1 3)Tset gas unit %s", true, true, true, {1, 3}, {"ppm", "mg/m3"}},
      {"Range:15f{Code_0 Code_1}Lset range %d", true, false, false, {0, 1}, {"Code 0", "Code 1"}},
      {"Avg:12d{1 2 5}Iset avg %d", true, true, false, {0, 1, 2}, {"1", "2", "5"}},
      {"Coef:14f3Bd.ddd;set co coef %s", true, false, false, {}, {}},
      {"Save:Nset save params", true, false, false, {}, {}},
      {"Comp:4.10x{off on}", false, true, false, {0, 1}, {"off", "on"}},
      // A selection without a translation of its own offers its number.
      {"Odd:4x{a b}(1 5)Iset odd %d", true, true, false, {1, 5}, {"b", "5"}},
  };
  for (const Case& c : cases) {
    ScreenItems items;
    // A colour left from an earlier value must be reset to black when the slot is configured anew.
    items.items[3].value_colour = Red;
    const ItemLine line = Parse(c.line);
    ApplyItemLine(&line, 3, items);
    const ScreenItem& item = items.items[3];
    const ItemButton& button = items.buttons[3];
    EXPECT_FALSE(item.hidden) << c.line;
    EXPECT_EQ(button.visible, c.visible_button) << c.line;
    EXPECT_EQ(item.has_translations, c.has_translations) << c.line;
    EXPECT_EQ(item.text_selection, c.text_selection) << c.line;
    EXPECT_EQ(item.selections, c.selections) << c.line;
    EXPECT_EQ(item.choices, c.choices) << c.line;
    EXPECT_EQ(item.value_colour, Black) << c.line;
    if (c.visible_button) {
      EXPECT_EQ(button.item, 3) << c.line;
    }
  }

  ScreenItems items;
  const ItemLine alarm = Parse("CO conc:3f@16.14");
  ApplyItemLine(&alarm, 0, items);
  // The alarm uses two neighbouring bits: bit 14 of the source is the low alarm, 16384, and the
  // one above it the high alarm, 32768.
  EXPECT_EQ(items.items[0].alarm_low, 1u << 14);
  EXPECT_EQ(items.items[0].alarm_high, 1u << 15);
  EXPECT_EQ(items.items[0].alarm_source, 16u);
  const ItemLine label = Parse("Prog:\"1.2\"");
  ApplyItemLine(&label, 1, items);
  // A quoted label is itself the value, so the item has one at once and refers to no field.
  EXPECT_EQ(items.items[1].value, "1.2");
  EXPECT_TRUE(items.items[1].has_value);
  EXPECT_EQ(items.items[1].field, 0u);
  const ItemLine heading = Parse("A name longer than twenty characters");
  ApplyItemLine(&heading, 2, items);
  // An item keeps 20 characters of the name, fewer than the 127 that the parser lets through.
  EXPECT_EQ(items.items[2].name, "A name longer than t");
  EXPECT_FALSE(items.items[2].has_value);
  // Slot 2 showed the heading until now; an empty line must hide it again.
  const ItemLine empty = Parse("");
  ApplyItemLine(&empty, 2, items);
  EXPECT_TRUE(items.items[2].hidden);
}

TEST_F(ScreenParse, LongListsAreCut) {
  ScreenItems items;
  // Filled by hand, so the limits of ApplyItemLine are tested without the parser.
  ItemLine line;
  line.name = "Many";
  line.has_translations = true;
  line.translations.assign(1100, "t");
  line.has_selections = true;
  // 1024 is one more than the 1023 entries that are kept, so it is the shortest list that gets
  // cut.
  line.selections.assign(1024, 0);
  ApplyItemLine(&line, 0, items);
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"error: Too many translations!", "error: Too many selections!"}));
  EXPECT_EQ(items.items[0].n_translations(), 1023);
  EXPECT_EQ(items.items[0].n_selections(), 1023);
}
