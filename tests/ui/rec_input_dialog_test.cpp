// SPDX-License-Identifier: GPL-3.0-or-later
// Specify Data Records: what it offers for which instrument, its rules while open, what OK gives.
#include "ui/rec_input_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "test_support.h"

namespace {
constexpr int kNox = 64, kFilterSampler = 71;

struct Open {
  Open(RecInputValues v, bool allow_time, int type) : values(std::move(v)), d(nullptr, values, allow_time, type) {
    d.show();
  }
  QRadioButton* Radio(int id) { return d.Control<QRadioButton>(id); }
  bool On(int id) { return d.findChild<QWidget*>(QString::number(id))->isEnabled(); }
  void Click(int id) { d.findChild<QAbstractButton*>(QString::number(id))->click(); }
  RecInputValues values;
  vekRecInputDialog d;
};

RecInputValues Defaults() {
  RecInputValues v;
  v.records_back = "100";
  v.count = "all";
  v.start_time = "14:05 07-03-26";
  v.filename = "64C 070326 1405.dat";
  return v;
}
}  // namespace

TEST(RecInputDialog, OffersWhatTheInstrumentHas) {
  ScriptedQuestions questions;
  struct Case {
    bool allow_time;
    int type;
    bool filter_shown, filter_on, at_time_on;
  } cases[] = {
      {true, kNox, false, false, true},
      {true, kFilterSampler, true, true, true},
      {false, kFilterSampler, true, false, false},
      {false, kNox, false, false, false},
  };
  for (const Case& c : cases) {
    Open o(Defaults(), c.allow_time, c.type);
    EXPECT_EQ(o.d.objectName(), "1750");
    EXPECT_EQ(o.d.windowTitle(), "Specify Data Records");
    EXPECT_EQ(o.Radio(1707)->isVisible(), c.filter_shown) << c.type;
    EXPECT_EQ(o.On(1707), c.filter_on) << c.type;
    EXPECT_EQ(o.On(1908), c.at_time_on);
    EXPECT_EQ(o.On(199), c.at_time_on);
    EXPECT_TRUE(o.Radio(1705)->isChecked());
    EXPECT_TRUE(o.Radio(1907)->isChecked());
    EXPECT_EQ(o.d.Control<QLineEdit>(1701)->text().isEmpty(), !c.allow_time);
    // Choosing long records again keeps the start time off where it is not allowed.
    o.Click(1706);
    o.Click(1705);
    EXPECT_EQ(o.On(1908), c.at_time_on);
  }
}

TEST(RecInputDialog, RulesWhileOpen) {
  ScriptedQuestions questions;
  Open o(Defaults(), true, kFilterSampler);
  // Records back: its field on, the time off.
  EXPECT_TRUE(o.On(102));
  EXPECT_FALSE(o.On(1701));
  o.Click(1908);
  EXPECT_FALSE(o.On(102));
  EXPECT_TRUE(o.On(1701));
  // Real time forces long records and switches off the count, both starts and short records.
  o.Click(1706);
  o.Click(104);
  EXPECT_TRUE(o.Radio(1705)->isChecked());
  for (int id : {1702, 102, 1701, 1706}) EXPECT_FALSE(o.On(id)) << id;
  // ... and "starting at" after it leaves long records and gives short records back.
  o.Click(1908);
  EXPECT_TRUE(o.Radio(1705)->isChecked());
  for (int id : {1702, 1701, 1706}) EXPECT_TRUE(o.On(id)) << id;
  // Filter records: no start time, no real time, and saved to a file.
  o.Click(1707);
  EXPECT_TRUE(o.d.Control<QCheckBox>(1703)->isChecked());
  for (int id : {1908, 199, 1701, 104}) EXPECT_FALSE(o.On(id)) << id;
  EXPECT_FALSE(o.Radio(1705)->isChecked());
  o.Click(1705);
  for (int id : {1908, 199, 104}) EXPECT_TRUE(o.On(id)) << id;
}

TEST(RecInputDialog, OkWritesBackCancelDoesNot) {
  ScriptedQuestions questions;
  {
    Open o(Defaults(), true, kNox);
    o.Click(1706);
    o.Click(1908);
    o.d.Control<QLineEdit>(1702)->setText("25");
    o.d.Control<QLineEdit>(1704)->setText("mine.dat");
    o.Click(1703);
    o.Click(1709);
    o.Click(1);
    EXPECT_EQ(o.d.result(), 1);
    EXPECT_EQ(o.values.count, "25");
    EXPECT_EQ(o.values.filename, "mine.dat");
    EXPECT_EQ(o.values.start_time, "14:05 07-03-26");
    EXPECT_TRUE(o.values.save);
    EXPECT_TRUE(o.values.csv);
    EXPECT_TRUE(o.values.short_recs);
    EXPECT_FALSE(o.values.long_recs);
    EXPECT_TRUE(o.values.start_at_time);
    EXPECT_FALSE(o.values.realtime);
  }
  Open o(Defaults(), true, kNox);
  o.d.Control<QLineEdit>(1702)->setText("5");
  o.Click(2);
  EXPECT_EQ(o.values.count, "all");
}
