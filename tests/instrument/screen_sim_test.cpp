// SPDX-License-Identifier: GPL-3.0-or-later
// The value items against simulated instruments: older ones through the built-in table, newer
// and family ones through their own layouts, values in text and binary records, edits.
#include <gtest/gtest.h>

#include <ctime>

#include "instrument/erec_layout.h"
#include "instrument/erec_values.h"
#include "instrument/inst_table.h"
#include "instrument/item_edit.h"
#include "instrument/layout_feign.h"
#include "screen_test_support.h"
#include "../tools/sim_harness.h"

namespace {
// Opens a Screen on a simulator, refreshes it and compares the item values found by name. Open
// identifies the instrument first, because both the layout and the values are fetched through the
// instrument object that this sets up. Refresh then takes the reply apart into ERecValues and
// writes them into the items. The fixed time is pinned on the simulator and also formatted by
// Local, so Time and Date can be compared exactly.
constexpr time_t kNow = 1765888200;  // the instruments' clock

// Formats the pinned time in the local time zone of the machine running the test.
std::string Local(const char* format) {
  struct tm t;
  localtime_r(&kNow, &t);
  char s[32];
  strftime(s, sizeof s, format, &t);
  return s;
}

// Returns the first visible item of that name, or nullptr. The pointer refers into the items
// passed in, so it is good only as long as they are.
const ScreenItem* Named(const ScreenItems& items, const std::string& name) {
  for (int i = 0; i < items.n_items; i++)
    if (!items.items[i].hidden && items.items[i].name == name) return &items.items[i];
  return nullptr;
}
std::string ValueOf(const ScreenItems& items, const std::string& name) {
  const ScreenItem* item = Named(items, name);
  // A missing item gives a text that names it, so the comparison fails with a readable message
  // instead of following a null pointer.
  return item ? item->value : "<no item " + name + ">";
}

struct Screen {
  explicit Screen(const std::string& choice) : t(Via::kTcp, choice) { t.instrument->PinClock(kNow); }
  // Identification, the ERec layout and one refresh, as a full window does them.
  void Open(bool layouts) {
    // A failed assertion leaves only this function; the calling test goes on with its own checks.
    ASSERT_EQ(t.Identify(), 0);
    // Set after the identification and before the layout is requested, since it decides whether
    // the instrument's own layout or the built-in table is used.
    t.inst->layout_capable = layouts;
    ASSERT_EQ(InterrogateERecLayout(*t.inst, items), 0);
    Refresh();
  }
  void Refresh() {
    ERecValues values;
    ASSERT_EQ(UpdateValues(*t.inst, true, reply, cancel, &values), 0);
    ParseBinERecResponse(values, items);
  }
  ScriptedQuestions questions;
  SimTarget t;
  ScreenItems items;
  std::string reply;
  std::atomic<bool> cancel{false};
};

class OlderScreen : public ::testing::TestWithParam<const char*> {};
}  // namespace

TEST_P(OlderScreen, ShowsTheSimulatorsValuesThroughTheBuiltInTable) {
  Screen s(GetParam());
  s.Open(false);
  EXPECT_EQ(Problems(s.questions), std::vector<std::string>{});
  EXPECT_EQ(ValueOf(s.items, "Time"), Local("%H:%M"));
  EXPECT_EQ(ValueOf(s.items, "Date"), Local("%m-%d-%y"));
  EXPECT_EQ(ValueOf(s.items, "Prog"), s.t.inst->program_code);
  EXPECT_EQ(ValueOf(s.items, "Link"), s.t.inst->clink_code);
  EXPECT_EQ(ValueOf(s.items, "Mode"), "local");
  EXPECT_EQ(ValueOf(s.items, "Gas mode"), "sample");
  EXPECT_EQ(ValueOf(s.items, "Avg time"), "5");
  const std::string unit = ValueOf(s.items, "Gas units");
  EXPECT_TRUE(unit == "ppb" || unit == "ppm") << unit;
  // Coefficients 1, ranges at code 3, backgrounds 0: the fields line up with the table.
  int coefs = 0, ranges = 0;
  for (int i = 0; i < s.items.n_items; i++) {
    const ScreenItem& item = s.items.items[i];
    // Items are recognised by the command of their button, because their names differ from model
    // to model: "set co coef %s" counts as a coefficient.
    if (s.items.buttons[i].command.find(" coef ") != std::string::npos) {
      EXPECT_EQ(item.value, "1.000") << item.name;
      ++coefs;
    }
    if (s.items.buttons[i].command.find("set range") == 0) {
      EXPECT_EQ(item.value, "3") << item.name;
      ++ranges;
    }
    if (s.items.buttons[i].command.find("set bkg") == 0) {
      // Compared as a number, since the count of decimals may differ between the items.
      EXPECT_EQ(std::stod(item.value), 0.0) << item.name;
    }
    // Numeric fields must hold a number; a text put there by a shifted field would make stod
    // throw. Items with translations show words and are left out.
    if (item.field >= 3 && item.format == 'f' && !item.has_translations) {
      EXPECT_NO_THROW(std::stod(item.value)) << item.name;
    }
  }
  // Without this the checks in the loop could pass by matching no item at all.
  EXPECT_GT(coefs, 0);
  EXPECT_EQ(coefs, ranges);
}

INSTANTIATE_TEST_SUITE_P(Types, OlderScreen,
                         ::testing::Values("hcl-older", "nh3-older", "co2-older", "co2-older-tl", "nox-older",
                                           "nox-older-hl", "nox-older-tl", "so2-older", "so2-older-tl", "n2o-older",
                                           "co-older", "co-older-hl", "o3-older", "o3-older-ps"),
                         [](const auto& info) {
                           // Test names may not contain "-", so "nox-older-hl" becomes
                           // "nox_older_hl".
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST(NewerScreen, OwnLayoutsInTextAndBinaryRecords) {
  for (const char* choice : {"nox", "so2-tl", "co-family", "o3-family"}) {
    SCOPED_TRACE(choice);
    Screen s(choice);
    s.Open(true);
    EXPECT_EQ(Problems(s.questions), std::vector<std::string>{});
    EXPECT_EQ(ValueOf(s.items, "Time"), Local("%H:%M"));
    EXPECT_EQ(ValueOf(s.items, "Mode"), "local");
    // Remembered from the text record, to be compared with what the binary record gives.
    const std::string unit = ValueOf(s.items, "Gas units");
    ASSERT_EQ(s.t.Send("Set Format 01"), 0);
    s.Refresh();
    EXPECT_EQ(s.reply[0], '\x01');  // a binary block this time
    EXPECT_EQ(ValueOf(s.items, "Time"), Local("%H:%M"));
    EXPECT_EQ(ValueOf(s.items, "Date"), Local("%m-%d-%y"));
    EXPECT_EQ(ValueOf(s.items, "Gas units"), unit);
    EXPECT_EQ(ValueOf(s.items, "Mode"), "local");
    EXPECT_EQ(Problems(s.questions), std::vector<std::string>{});
  }
}

TEST(OlderRecords, VerboseAndTerseRecordsMatchTheTablesRows) {
  for (const char* choice : {"hcl-older", "nh3-older", "nox-older", "so2-older", "co-older", "o3-older"}) {
    SCOPED_TRACE(choice);
    Screen s(choice);
    ASSERT_EQ(s.t.Identify(), 0);
    const InstType type = InstTypeOf(s.t.inst->inst_model);
    std::vector<std::string> lrec_sources, srec_sources;
    EXPECT_EQ(FeignLRecLayoutResponse(*s.t.inst, lrec_sources, s.cancel), 0);
    EXPECT_EQ(FeignSRecLayoutResponse(*s.t.inst, srec_sources, s.cancel), 0);
    const std::string lrow = LRecAsciiRow(type), srow = SRecAsciiRow(type);
    // Only the first line of the table row is the format; what follows the newline is not part of
    // aformat.
    EXPECT_EQ(s.t.inst->lrec.aformat, lrow.substr(0, lrow.find('\n')));
    EXPECT_EQ(s.t.inst->srec.aformat, srow.substr(0, srow.find('\n')));
    EXPECT_EQ(lrec_sources.size(), s.t.inst->lrec.max_data);
    EXPECT_EQ(Problems(s.questions), std::vector<std::string>{});
    // The records themselves now parse with the layout.
    ASSERT_EQ(s.t.Send("LRec 1 2"), 0);
    // Reads the reply left by the Send above; both records asked for must be parsed.
    EXPECT_EQ(s.t.inst->ParseRecResponse(s.t.inst->lrec, s.t.inst->ResponseValue(true), 2, true), 2);
    EXPECT_EQ(Problems(s.questions), std::vector<std::string>{});
  }
}

TEST(SimEdits, EditsReachTheInstrumentAndShowInTheNextRefresh) {
  Screen s("co-older");
  s.Open(false);
  RecordingView view;
  // -1 means not found. Indexes are kept because the button number is kFirstItemButton plus the
  // slot of the item.
  int coef = -1, units = -1, range = -1;
  for (int i = 0; i < s.items.n_items; i++) {
    if (s.items.items[i].name == "CO coef") coef = i;
    if (s.items.items[i].name == "Gas units") units = i;
    if (s.items.items[i].name == "Range") range = i;
  }
  ASSERT_GE(coef, 0);
  ASSERT_GE(units, 0);
  ASSERT_GE(range, 0);
  // One answer for each of the next two presses: the simulator accepts 1.2 and refuses 9, and the
  // refusal comes back as -1 with the instrument's reply in a box.
  s.questions.input_answers = {"1.2", "9"};
  EXPECT_EQ(ButtonPress(s.items, kFirstItemButton + coef, *s.t.inst, s.questions, view), 0);
  EXPECT_EQ(ButtonPress(s.items, kFirstItemButton + coef, *s.t.inst, s.questions, view), -1);
  EXPECT_EQ(s.questions.boxes.back().caption, "Instrument Response");
  EXPECT_EQ(s.questions.boxes.back().text, "set co coef 9 too high");
  s.questions.choice_answers = {1, 5};  // mg/m3 of ppm and mg/m3; Code 5
  EXPECT_EQ(ButtonPress(s.items, kFirstItemButton + units, *s.t.inst, s.questions, view), 0);
  EXPECT_EQ(ButtonPress(s.items, kFirstItemButton + range, *s.t.inst, s.questions, view), 0);
  s.Refresh();
  // The value comes from the instrument again, so it shows that 1.2 arrived and that the refused 9
  // changed nothing.
  EXPECT_EQ(s.items.items[coef].value, "1.200");
  EXPECT_EQ(s.items.items[units].value, "mg/m3");
  EXPECT_EQ(s.items.items[range].value, "5");
}
