// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in instrument table: every slot filled, every description consistent with its own
// format lines, the choice of description by model and variant, the mnemonic titles.
#include "instrument/inst_table.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "instrument/erec_layout.h"
#include "instrument/rec_layout.h"
#include "screen_test_support.h"
#include "settings/preferences.h"

namespace {
// A word's index is the position of its field in a format line, whatever the spacing: in "%s %s
// %lx" the third conversion is at index 2. An empty line gives an empty vector.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}
// Lines count from zero, so in a live-record description 0 is the ASCII format line and 1 the
// binary one. Each read overwrites the one before, which leaves line n.
std::string Line(const char* text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i <= n; i++) std::getline(in, line);
  return line;
}

// Every distinct text of a group.
std::set<const char*> Texts(TableGroup group, int count) {
  // The set compares pointers, not characters, so slots that share one description count once.
  std::set<const char*> texts;
  for (int t = 0; t < kInstTypeCount; t++)
    for (int v = 0; v < count; v++) {
      // A negative slot means the group has nothing for this type and variant, and must be skipped
      // before it is used as an index.
      const int slot = InstTableSlot(group, static_cast<InstType>(t), static_cast<InstVariant>(v));
      if (slot >= 0) texts.insert(InstTable()[slot]);
    }
  return texts;
}

// The layout parsers are given no place to report to, so the tests read any complaint back from
// questions with Problems().
class InstTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  ScriptedQuestions questions;
};
}  // namespace

TEST_F(InstTableTest, EverySlotHoldsAText) {
  // Several combinations may lead to one slot, so slots are gathered in a set. Its size equals the
  // table's only if the lookup reaches as many different slots as the table has, with none left
  // that no type and variant can select.
  std::set<int> slots;
  for (int g = 0; g < 6; g++)
    for (int t = 0; t < kInstTypeCount; t++)
      for (int v = 0; v < 4; v++) {
        const int slot = InstTableSlot(static_cast<TableGroup>(g), static_cast<InstType>(t), static_cast<InstVariant>(v));
        if (slot >= 0) slots.insert(slot);
      }
  EXPECT_EQ(slots.size(), static_cast<size_t>(kInstTableSlots));
  for (const char* text : InstTable()) EXPECT_NE(text, nullptr);
}

TEST_F(InstTableTest, EveryDescriptionParsesAgainstItsOwnFormatLines) {
  // Older and newer descriptions are merged by address, so one used by both groups is parsed once.
  // The count below has to change when a description is added or dropped.
  std::set<const char*> all = Texts(TableGroup::kERecOlder, 4);
  for (const char* t : Texts(TableGroup::kERecNewer, 4)) all.insert(t);
  EXPECT_EQ(all.size(), 14u);
  for (const char* text : all) {
    const std::string ascii = Line(text, 0), binary = Line(text, 1);
    SCOPED_TRACE(ascii);
    // Without this, a problem raised by one description would be reported again for the next ones.
    questions.boxes.clear();
    RecordSet erec("ERec", 1);
    ScreenItems items;
    // A failed parse has to end the test here, because the checks below index into the items and
    // types it fills.
    ASSERT_EQ(ParseERecLayoutResponse(erec, text, '\n', items), 0);
    EXPECT_EQ(Problems(questions), std::vector<std::string>{});
    const std::vector<std::string> conversions = Words(ascii);
    if (!binary.empty()) {
      EXPECT_EQ(Words(binary).size(), conversions.size());
    }
    // The first two conversions are not data columns, so max_data is two less than the number of
    // words: "%s %s %f %f" has four conversions and a max_data of 2.
    EXPECT_EQ(erec.max_data + 2, conversions.size());

    // The right column starts with the program and link versions, which interrogation fills.
    EXPECT_EQ(items.items[22].name, "Prog");
    EXPECT_EQ(items.items[23].name, "Link");
    for (int i = 0; i < kFullItems; i++) {
      const ScreenItem& item = items.items[i];
      if (!item.has_alarm) continue;
      // Alarm bits come from a status-flag field: an integer in both formats.
      const std::string& source = conversions[item.alarm_source - 1];
      EXPECT_TRUE(source == "%lx" || source == "%x") << item.name;
      const char type = erec.types[item.alarm_source - 3];
      EXPECT_TRUE(type == 'l' || type == 'L' || type == 'N') << item.name;
    }
    // Every edit command takes the one value its kind gives it.
    for (int i = 0; i < kFullItems; i++) {
      const ItemButton& b = items.buttons[i];
      // Kind N sends its command as it stands, with no value to fill in, so the inequality below
      // would fail for it.
      if (!b.visible || b.kind == 'N') continue;
      std::string filled;
      EXPECT_EQ(FillItemCommand(b.command, "v", filled), 0) << b.command;
      // A command without a placeholder also returns 0 and comes back unchanged, so the result
      // alone does not show that the value found a place.
      EXPECT_NE(filled, b.command) << b.command;
    }
  }
}

TEST_F(InstTableTest, RecordRowsCountTheSameFieldsInEveryLine) {
  struct Group {
    TableGroup group;
    bool titled;  // one title per column
  } groups[] = {{TableGroup::kLRecAscii, true}, {TableGroup::kLRecBinary, true}, {TableGroup::kSRecBinary, true},
                {TableGroup::kSRecAscii, false}};
  for (const Group& g : groups) {
    // A count of 1 asks for variant 0 alone.
    for (const char* text : Texts(g.group, 1)) {
      SCOPED_TRACE(text);
      questions.boxes.clear();
      RecordSet lrec("LRec", 1);
      std::vector<std::string> sources;
      ASSERT_EQ(ParseLRecLayoutResponse(lrec, text, '\n', "64C", sources), 0);
      EXPECT_EQ(Problems(questions), std::vector<std::string>{});
      if (g.titled) {
        EXPECT_EQ(lrec.titles.size(), lrec.max_data);
      }
      // Entry c of sources belongs to data column c, whose conversion stands two words further on:
      // a "Flags" source at c = 0 is checked against word 2 of the format line.
      for (size_t c = 0; c < sources.size(); c++) {
        if (sources[c] == "Flags") {
          EXPECT_EQ(Words(Line(text, 0))[c + 2], "%lx");
        }
      }
    }
  }
}

TEST_F(InstTableTest, TheDescriptionFollowsModelVariantAndLayouts) {
  const int std_ = VariantCode(InstVariant::kStandard), hl = VariantCode(InstVariant::kHighLevel),
            tl = VariantCode(InstVariant::kTraceLevel), ps = VariantCode(InstVariant::kPrimaryStandard);
  // Two characters packed into one int, the first in the low byte, giving 0x4746. The cases use it
  // as a code that names no known variant: HCl is found all the same, while N2O is refused.
  const int unknown = 'F' | 'G' << 8;
  // Indexes the table without testing for a negative slot, so it may be called only for
  // combinations that have one.
  auto slot = [](TableGroup g, InstType t, InstVariant v = InstVariant::kStandard) {
    return InstTable()[InstTableSlot(g, t, v)];
  };
  const TableGroup older = TableGroup::kERecOlder, newer = TableGroup::kERecNewer;
  struct Case {
    InstType type;
    int variant;
    // True selects the newer group, but only where a newer text applies: standard NOx, SO2, CO and
    // O3 change, while NH3, high-level NOx and primary-standard O3 keep the older one.
    bool layouts;
    ERecChoice choice;
    const char* text;
  } cases[] = {
      {InstType::kHCl, unknown, false, ERecChoice::kFound, slot(older, InstType::kHCl)},
      {InstType::kNH3, hl, true, ERecChoice::kFound, slot(older, InstType::kNH3)},
      {InstType::kCO2, tl, false, ERecChoice::kFound, slot(older, InstType::kCO2)},
      {InstType::kNOx, std_, false, ERecChoice::kFound, slot(older, InstType::kNOx)},
      {InstType::kNOx, std_, true, ERecChoice::kFound, slot(newer, InstType::kNOx)},
      {InstType::kNOx, hl, true, ERecChoice::kFound, slot(older, InstType::kNOx, InstVariant::kHighLevel)},
      {InstType::kNOx, ps, false, ERecChoice::kUnknownVariant, nullptr},
      {InstType::kSO2, tl, false, ERecChoice::kFound, slot(older, InstType::kSO2)},
      {InstType::kSO2, std_, true, ERecChoice::kFound, slot(newer, InstType::kSO2)},
      {InstType::kCO, hl, false, ERecChoice::kFound, slot(older, InstType::kCO)},
      {InstType::kCO, std_, true, ERecChoice::kFound, slot(newer, InstType::kCO)},
      {InstType::kN2O, unknown, false, ERecChoice::kUnknownVariant, nullptr},
      {InstType::kO3, ps, false, ERecChoice::kFound, slot(older, InstType::kO3)},
      {InstType::kO3, ps, true, ERecChoice::kFound, slot(older, InstType::kO3)},
      {InstType::kO3, std_, true, ERecChoice::kFound, slot(newer, InstType::kO3)},
  };
  for (const Case& c : cases) {
    ERecChoice choice;
    const char* text = ERecDescription(FindInstModelByType(c.type)->model, c.variant, c.layouts, &choice);
    EXPECT_EQ(choice, c.choice) << static_cast<int>(c.type) << " " << c.variant;
    // Both sides are const char*, so this compares addresses: the very table entry must be
    // returned, not an equal text.
    EXPECT_EQ(text, c.text) << static_cast<int>(c.type) << " " << c.variant;
  }
  // The filter samplers and unknown models lie outside the table.
  for (int model : {71, 72, 99}) {
    ERecChoice choice;
    EXPECT_EQ(ERecDescription(model, std_, false, &choice), nullptr);
    EXPECT_EQ(choice, ERecChoice::kUnknownModel);
  }
  // With no type set, the CO row serves as the default. HCl shares CO's row for short records,
  // while NH3 has a long-record row of its own.
  EXPECT_EQ(LRecAsciiRow(InstType::kNone), LRecAsciiRow(InstType::kCO));
  EXPECT_EQ(SRecAsciiRow(InstType::kHCl), SRecAsciiRow(InstType::kCO));
  EXPECT_NE(LRecAsciiRow(InstType::kNH3), LRecAsciiRow(InstType::kCO));
}

TEST_F(InstTableTest, MnemonicsBecomeTitles) {
  struct Case {
    const char* word;
    const char* title;
  } cases[] = {{"no", "NO"},           {"nox", "NOx"},      {"flags", "Flags"},     {"ratio", "S/R Ratio"},
               {"cellai", "Inten A"}, {"ozlt", "O3 Lamp Temp"}, {"temp1", "temp1"}, {"NO", "NO"}, {"Pres", "Pres"}};
  // A word without a title of its own, such as "temp1", comes back unchanged.
  for (const Case& c : cases) EXPECT_EQ(MnemonicTitle(c.word), c.title) << c.word;
  for (const char* unit : {"ppb", "ppm", "ug/m3", "mg/m3"}) EXPECT_TRUE(IsUnitWord(unit));
  // Units match by exact case, so "PPB" is not taken for "ppb".
  EXPECT_FALSE(IsUnitWord("PPB"));
}
