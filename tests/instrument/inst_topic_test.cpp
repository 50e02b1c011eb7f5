// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's topic of the data service: its items, its record rows and its advise loop.
#include <gtest/gtest.h>

#include <cstdio>

#include "fake_ddeml.h"
#include "instrument/inst.h"
#include "instrument/item_texts.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Stands in for the instrument window: the names of the two values and the last row's values.
class ValuesWindow : public vekItemTexts {
 public:
  // These names differ from the stores' titles NO and CO, so an answer shows whether it came from
  // the window or from a record set.
  std::string ItemNamesText(const RecordSet&) override { return "NO\tNO2"; }
  std::string ItemValuesText(const RecordSet& erec) override {
    // With no record yet, each of the two values is a blank, still parted by the tab.
    if (erec.count == 0) return " \t ";
    char text[64];
    // FloatAt takes the column first, then the row; count - 1 is the newest row. %g drops trailing
    // zeros, so 3 and 4 give "3\t4".
    snprintf(text, sizeof text, "%g\t%g", erec.FloatAt(0, erec.count - 1), erec.FloatAt(1, erec.count - 1));
    return text;
  }
};

// Gives each test an instrument with six long records, three short ones and no live record,
// registered as topic "64C". Tests that need live values call NewValues first.
class InstTopic : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    inst = std::make_unique<vekInst>();
    inst->base_year = 2024;
    for (RecordSet* r : {&inst->lrec, &inst->srec}) {
      r->aformat = "%s %s %f %d";
      r->max_data = 2;
      r->titles = {"NO", "CO"};
      // Gets nothing but the record set, so the format must already be stored in it.
      ParseOldFormat(*r);
    }
    inst->erec.aformat = "%s %s %f %f";
    inst->erec.max_data = 2;
    ParseOldFormat(inst->erec);
    std::string rows;
    // Each row has its own values, so a wrong row shows up in a comparison: i = 2 gives "12:02
    // 03-15-24 2.5 20".
    for (int i = 0; i < 6; ++i) rows += "12:0" + std::to_string(i) + " 03-15-24 " + std::to_string(i) + ".5 " + std::to_string(10 * i) + "\n";
    ASSERT_EQ(inst->ParseRecResponse(inst->lrec, rows.c_str(), 6, false), 6);
    // The same text with a count of 3: the short store takes the first three rows and leaves the
    // rest.
    ASSERT_EQ(inst->ParseRecResponse(inst->srec, rows.c_str(), 3, false), 3);
    inst->PublishSnapshot();  // as a job does when it ends
    inst->SetItemTexts(&window);
    ASSERT_TRUE(inst->RegisterTopic("64C"));
  }
  // The values the window would show, parsed as the window's values command does.
  void NewValues(const char* text) { ASSERT_EQ(inst->ParseRecResponse(inst->erec, text, 1, false, true), 1); }
  // Expected answers come from the instrument's own formatter, so the tests check which rows are
  // chosen; the literal row in Items pins the layout itself.
  std::string Rows(const RecordSet& r, unsigned first, unsigned n) {
    return inst->FormatRec(r, first, n, false, "\t", "\r\n");
  }

  TempWorkDir dir;
  ScriptedQuestions ask;
  FakeService service;
  ValuesWindow window;
  // Declared last and so destroyed first: the instrument goes while the service and the window it
  // points to still exist.
  std::unique_ptr<vekInst> inst;
};

TEST_F(InstTopic, Items) {
  NewValues("12:10 03-15-24 1.25 2.5");
  const std::string lrec_row[6] = {Rows(inst->lrec, 0, 1), Rows(inst->lrec, 1, 1), Rows(inst->lrec, 2, 1),
                                   Rows(inst->lrec, 3, 1), Rows(inst->lrec, 4, 1), Rows(inst->lrec, 5, 1)};
  // The record format has no flags field, so that column is filled with dashes.
  ASSERT_EQ(lrec_row[2], "12:02\t 03-15-24\t--------\t     2.5\t      20\r\n");
  struct Case {
    // Names match in any case and with blanks around the numbers. The first number is the starting
    // row and the second the number of rows, so "lrec(2,4)" gives rows 2 to 5. Without numbers the
    // answer is row 0, without a count a single row.
    std::string item;
    // nullopt means the request is refused, while an empty string is a valid answer with no rows,
    // as for a start past the end or a count of 0.
    std::optional<std::string> answer;
  } cases[] = {
      {"Status", "Ready"},
      {"sTaTuS", "Ready"},
      {"Formats", "TEXT"},
      {"Help", "See Tavox help."},
      {"TopicItemList", "TopicItemList\tERecFields\tERec\tSRecFields\tSRec\tLRecFields\tLRec"},
      {"ReturnMessage", std::nullopt},
      {"ERecFields", "NO\tNO2"},
      {"erec", "1.25\t2.5"},
      {"LRecFields", "Time \t Date\t   Flags\t      NO\t      CO"},
      {"SRecFields", "Time \t Date\t   Flags\t      NO\t      CO"},
      {"LRec", lrec_row[0]},
      {"lrec(5)", lrec_row[5]},
      {" lrec (2,4)", lrec_row[2] + lrec_row[3] + lrec_row[4] + lrec_row[5]},
      {"lrec( 2 , 4 )", Rows(inst->lrec, 2, 4)},
      {"srec2", Rows(inst->srec, 0, 1)},
      {"srec(1, 3)", Rows(inst->srec, 1, 2)},  // rows past the store's three are left out
      {"lrec(4, 10)", lrec_row[4] + lrec_row[5]},
      {"srec(10, 3)", ""},
      {"lrec(3, 0)", ""},
      {"lrec(99999999999999, 99999999999999)", ""},
      {"lrec(0, 99999999999999)", Rows(inst->lrec, 0, 6)},
      {"ERec(1)", std::nullopt},
      {"Topics", std::nullopt},
      {"", std::nullopt},
      {std::string(100000, 'x'), std::nullopt},
      {std::string("\x1B[2J\x01\xFF", 6), std::nullopt},
  };
  for (const Case& c : cases) {
    // Cuts the 100000-character item down to a readable trace.
    SCOPED_TRACE(c.item.substr(0, 40));
    EXPECT_EQ(service.Request("64C", c.item), c.answer);
    // The same item in any format but CF_TEXT must be refused; the next format number stands for
    // the others.
    EXPECT_EQ(service.Request("64C", c.item, CF_TEXT + 1), std::nullopt);
  }
}

TEST_F(InstTopic, RequestsAreTraced) {
  ConsoleCapture console;
  prefs.debug_flag = 1;
  const HSZ item = DdeStrings().Create("Status");
  // Goes straight to the callback because the trace prints the item's handle, which the test must
  // know to build the expected line.
  EXPECT_EQ(service.server().Callback(XTYP_REQUEST, CF_TEXT, 1, inst->topic(), item).data, "Ready");
  char text[40];
  snprintf(text, sizeof text, "debug: vekInst::Request %08X", item);
  EXPECT_TRUE(console.Has(text));
  EXPECT_EQ(service.server().Callback(XTYP_ADVREQ, CF_TEXT, 1, inst->topic(), item).data, "Ready");
  snprintf(text, sizeof text, "debug: vekInst::Advreq %08X", item);
  EXPECT_TRUE(console.Has(text));
  // Handle 0 names no item, so there is nothing to answer.
  EXPECT_EQ(inst->Request(CF_TEXT, 1, 0), std::nullopt);
  DdeStrings().Free(item);
}

TEST_F(InstTopic, WithoutAWindowTheValuesHaveNoData) {
  inst->SetItemTexts(nullptr);
  // Live values and their names come from the window's texts, so both items lose their data with
  // it. Stored records are formatted by the instrument and stay available.
  EXPECT_EQ(service.Request("64C", "ERec"), std::nullopt);
  EXPECT_EQ(service.Request("64C", "ERecFields"), std::nullopt);
  EXPECT_EQ(service.Request("64C", "LRec"), Rows(inst->lrec, 0, 1));
}

TEST_F(InstTopic, AdviseLoopsOnERecFollowEveryNewRecord) {
  EXPECT_TRUE(service.StartAdvise(1, "64C", "erec"));
  EXPECT_FALSE(service.StartAdvise(1, "64C", "SRec"));
  EXPECT_FALSE(service.StartAdvise(1, "64C", "ERecFields"));
  // The two refused starts must not have been counted.
  EXPECT_EQ(inst->erec_advise, 1);

  NewValues("12:10 03-15-24 1.25 2.5");
  // The argument is the total number of deliveries so far, not the new ones. Asserting it first
  // keeps the index below within the list.
  ASSERT_TRUE(service.WaitAdvised(1));
  EXPECT_EQ(service.state.advised[0].text, "1.25\t2.5");
  NewValues("12:11 03-15-24 3 4");
  ASSERT_TRUE(service.WaitAdvised(2));
  EXPECT_EQ(service.state.advised[1].text, "3\t4");

  // Records of the other stores advise nothing.
  ASSERT_EQ(inst->ParseRecResponse(inst->lrec, "13:00 03-15-24 9 9\n", 1, false), 1);
  // That nothing was sent can be judged only after pending work has had its chance to arrive.
  service.Settle();
  EXPECT_EQ(service.state.advised.size(), 2u);

  // A second client's loop; the first one's stop leaves it fed.
  EXPECT_TRUE(service.StartAdvise(2, "64C", "ERec"));
  service.StopAdvise(1, "64C", "ERec");
  EXPECT_EQ(inst->erec_advise, 1);
  NewValues("12:12 03-15-24 5 6");
  ASSERT_TRUE(service.WaitAdvised(3));
  // Conversation 1 has stopped, so the one new delivery belongs to conversation 2.
  EXPECT_EQ(service.state.advised[2].conv, 2u);
  EXPECT_EQ(service.state.advised[2].text, "5\t6");

  service.StopAdvise(2, "64C", "ERec");
  EXPECT_EQ(inst->erec_advise, 0);
  service.StopAdvise(2, "64C", "ERec");  // a stop too many does not count below none
  EXPECT_EQ(inst->erec_advise, 0);
  NewValues("12:13 03-15-24 7 8");
  service.Settle();
  EXPECT_EQ(service.state.advised.size(), 3u);
}

TEST_F(InstTopic, PokesChangeNothing) {
  // All six rows are kept as text, so a change to any value or to the order would show.
  const std::string before = Rows(inst->lrec, 0, 6);
  HSZ item = DdeStrings().Create("LRec");
  // A result of 0 tells the client that the transaction was not processed.
  EXPECT_EQ(service.server().Callback(XTYP_POKE, CF_TEXT, 1, inst->topic(), item, std::string("12:00 01-01-24 0 0")).value,
            0u);
  EXPECT_EQ(service.server().Callback(XTYP_EXECUTE, CF_TEXT, 1, inst->topic(), 0, std::string("Set Mode Remote")).value,
            0u);
  DdeStrings().Free(item);
  EXPECT_EQ(Rows(inst->lrec, 0, 6), before);
}

TEST_F(InstTopic, AnInstrumentLeavesTheServiceWithItsObject) {
  // The topic was registered as "64C", so this also shows that topic names match in any case.
  EXPECT_TRUE(service.Connect("VEK", "64c"));
  // A second instrument of the same name has no topic.
  vekInst twin;
  EXPECT_FALSE(twin.RegisterTopic("64C"));
  // The twin is still alive here, so the name disappearing shows that its refused registration
  // left nothing behind.
  inst.reset();
  EXPECT_FALSE(service.Connect("VEK", "64C"));
  EXPECT_EQ(service.server().TopicNames(), std::vector<std::string>{"System"});
}
}  // namespace
