// SPDX-License-Identifier: GPL-3.0-or-later
// Every checked field of every dialog: what cannot be typed, what OK refuses (naming the field in
// its label's words and focusing it), and that nothing of a refused dialog is stored.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "links/modem.h"
#include "links/port.h"
#include "settings/directory.h"
#include "settings/preferences.h"
#include "ui/line_input_dialog.h"
#include "ui/preferences_dialog.h"
#include "ui/rec_input_dialog.h"
#include "test_support.h"

namespace {
// One dialog open at a field: how to press OK, and whether the dialog took it.
struct DialogUnderTest {
  // Owns the dialog. The function below holds a plain pointer to the same object, so it may be
  // called only while this lives. Returning the struct moves the pointer and not the dialog, which
  // keeps that pointer valid.
  std::unique_ptr<vekDialog> dialog;
  std::function<bool()> ok;
};

struct Fixture : testing::Test {
  void SetUp() override {
    ResetGlobals();
    ClearDirectory();
    // The globals point at members of this fixture. TearDown sets them back to null before those
    // members are destroyed, so no later test finds a dangling pointer.
    the_modem = &modem;
    the_port = &port;
    // One entry with a valid polling list gives the directory dialog something to edit. The old
    // entries are cleared first, and the entry is then made the selected one by name.
    dir.Write("tavox.ini", "[Directory]\nlocation=Alpha\npolling_configuration=1 2\n");
    LoadDirectory("tavox.ini", false);
    prefs.directory_entry = "Alpha";
  }
  void TearDown() override {
    the_modem = nullptr;
    the_port = nullptr;
    ClearDirectory();
  }
  // Opens a dialog by number and hides how each one is confirmed: 300 is asked whether it can
  // close, 2200 has to leave its edit state, and any other number, 1750 in the tables, opens the
  // record input and must end with result 1.
  DialogUnderTest Open(int resource) {
    DialogUnderTest t;
    if (resource == 300) {
      auto* d = new vekPreferencesDialog(nullptr, 300);
      t.dialog.reset(d);
      t.ok = [d] { return d->CanClose(); };
    } else if (resource == 2200) {
      auto* d = new vekPreferencesDialog(nullptr, 2200);
      t.dialog.reset(d);
      d->Control<QPushButton>(2235)->click();  // Edit
      t.ok = [d] {
        d->Control<QPushButton>(2238)->click();  // the edit's OK
        // A refused edit stays open, so a nonzero value here means that OK was not taken.
        return d->editing == 0;
      };
    } else {
      // Set anew at each opening, because an accepted dialog writes its answer back into these
      // values. All three are acceptable, so a refusal can come only from the field a test spoils.
      values.records_back = "100";
      values.count = "all";
      values.start_time = "14:05 07-03-26";
      auto* d = new vekRecInputDialog(nullptr, values, true, 64);
      t.dialog.reset(d);
      d->Control<QRadioButton>(1908)->click();  // starting at: the time field is in use
      t.ok = [d] {
        d->Control<QPushButton>(1)->click();
        return d->result() == 1;
      };
    }
    t.dialog->show();
    return t;
  }
  vekModem modem;
  vekPort port;
  TempWorkDir dir;
  ScriptedQuestions ask;
  ConsoleCapture console;  // what is said besides the refusal goes to the console, as in the program
  RecInputValues values;
};

TEST_F(Fixture, OkWithABadFieldNamesItFocusesItAndStoresNothing) {
  struct Case {
    // The last rows use 1750, which Open handles in its final branch.
    int dialog, field;
    const char* bad;
    const char* words;  // the label's words in the message
    const char* good;
  } cases[] = {
      {300, 204, "256", "Command Suffix", "13"},      {300, 204, "abc", "Command Suffix", "0"},
      {300, 211, "1000", "Dialing Timeout", "999"},  {300, 515, "999999", "Msg Sep", "10"},
      {300, 516, "0", "Terminator", "13"},           {300, 514, "abc-99x", "Timeout", "2000"},
      {300, 514, "", "Timeout", "0"},                {300, 508, "4", "Scrn Ref every", "0"},
      {300, 508, "60001", "Scrn Ref every", "5"},    {2200, 2231, "1 2 x 300 -4", "Polling Config", "1 2 2 3"},
      {2200, 2231, "128", "Polling Config", ""},     {1750, 1702, "xyz", "Fetch", "ALL"},
      {1750, 1702, "0", "Fetch", "12"},               {1750, 1701, "25:00 07-03-26", "Starting at", "09:30 02-28-26"},
      {1750, 1701, "hh:mm mm-dd-yy", "Starting at", "14:05 12-31-26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + std::to_string(c.field) + " " + c.bad);
    // Both are read before the dialog opens, so a change made by opening it would show up as well.
    const uint32_t timeout_before = prefs.inst_timeout;
    const std::string file_before = dir.Read("tavox.ini");
    DialogUnderTest t = Open(c.dialog);
    auto* field = t.dialog->Control<QLineEdit>(c.field);
    ASSERT_NE(field, nullptr);
    field->setText(c.bad);  // as pasted: past the validator
    // Puts the focus on the OK button: 2238 while editing an entry, 1 elsewhere. Without this the
    // field might already have the focus, and the later check would not prove that the refusal
    // moved it there.
    t.dialog->Control<QWidget>(c.dialog == 300 ? 1 : c.dialog == 2200 ? 2238 : 1)->setFocus();
    // Drops anything reported while opening, so that exactly one box can be expected from the
    // press.
    ask.boxes.clear();
    EXPECT_FALSE(t.ok());
    ASSERT_EQ(ask.boxes.size(), 1u);
    // A search allowed to match only at position 0 is a test for the beginning: the message has to
    // open with, say, "Command Suffix: ".
    EXPECT_EQ(ask.boxes[0].text.rfind(std::string(c.words) + ": ", 0), 0u) << ask.boxes[0].text;
    EXPECT_NE(ask.boxes[0].text.find("it must be"), std::string::npos) << ask.boxes[0].text;
    EXPECT_EQ(t.dialog->focusWidget(), field);
    EXPECT_EQ(prefs.inst_timeout, timeout_before);
    EXPECT_EQ(dir.Read("tavox.ini"), file_before);
    // Corrected, the same OK is taken.
    field->setText(c.good);
    ask.boxes.clear();
    // The second press goes to the same dialog, which shows that a refusal leaves it usable.
    EXPECT_TRUE(t.ok());
    EXPECT_TRUE(ask.boxes.empty()) << (ask.boxes.empty() ? "" : ask.boxes[0].text);
  }
  // Every opening resets the start time, so this is the good value of the table's last row,
  // written back by its OK.
  EXPECT_EQ(values.start_time, "14:05 12-31-26");
}

TEST_F(Fixture, WhatCanNeverFitCannotBeTyped) {
  struct Case {
    int dialog, field;
    const char* typed;
    const char* shown;
  } cases[] = {
      {300, 514, "abc-99x", "99"}, {300, 515, "999999", "999"}, {300, 204, "1a2", "12"},
      {300, 508, "6000000", "60000"}, {2200, 2231, "1 2 x 300 -4", "1 2  300 4"},
      {1750, 1702, "xyz", ""},      {1750, 1702, "al", "al"},  {1750, 102, "12ab", "12"},
      {1750, 1701, "14:05x", "14:05"},
  };
  for (const Case& c : cases) {
    // A new dialog for each row keeps the text typed in one case out of the next.
    DialogUnderTest t = Open(c.dialog);
    auto* field = t.dialog->Control<QLineEdit>(c.field);
    // Some fields may be disabled in the state Open leaves, and a disabled field takes no keys.
    // Enabling it makes the validator the only thing that can hold back a character.
    field->setEnabled(true);
    field->clear();
    // Keys arrive one at a time and each is judged alone: a refused one is dropped and the rest
    // still go in. "1 2 x 300 -4" loses the x and the minus but keeps both blanks around the x.
    // 300 can be typed although addresses end at 127, so the check at OK is still needed.
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(field->text(), c.shown) << c.field << " " << c.typed;
    EXPECT_FALSE(field->toolTip().isEmpty());
  }
}

TEST_F(Fixture, APollingListIsStoredWithoutDuplicates) {
  DialogUnderTest t = Open(2200);
  // Repeats are accepted and removed rather than refused: the second 5 goes, the order of the
  // others stays, and 0 and 127 are the two ends of the range.
  t.dialog->Control<QLineEdit>(2231)->setText("5 5 7 0 127");
  EXPECT_TRUE(t.ok());
  EXPECT_EQ(t.dialog->Control<QLineEdit>(2231)->text(), "5 7 0 127");
  // The answer is the reason, quoting the word at fault, or an empty string when the list is fine.
  // A list of blanks alone counts as fine.
  EXPECT_EQ(PollingListProblem("1 2 x"), "\"x\" is not an address: addresses are numbers from 0 to 127, separated by blanks.");
  EXPECT_EQ(PollingListProblem("  "), "");
}

TEST_F(Fixture, TheLineInputTakesOnlyAnAcceptableText) {
  vekLineInputDialog d(nullptr, "Instrument Refresh Time", "Enter a refresh interval.", "15",
                       [](const std::string& t) { return t == "4" ? std::string("Not 4.") : std::string(); });
  d.show();
  auto* edit = d.Control<QLineEdit>(101);
  auto* ok = d.Control<QPushButton>(1);
  auto* reason = d.Control<QLabel>(102);
  EXPECT_TRUE(ok->isEnabled());
  // Setting the text is enough to run the check: the OK button and the reason follow each change
  // without a press.
  edit->setText("4");
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(reason->text(), "Not 4.");
  EXPECT_TRUE(reason->isVisible());
  // A click on a disabled button does nothing, so the dialog must still be open.
  ok->click();
  EXPECT_TRUE(d.isVisible());
  edit->setText("5");
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_FALSE(reason->isVisible());
  ok->click();
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(d.Text(), "5");
}

// Implementations that cannot check while typing say why and ask again.
TEST_F(Fixture, ScriptedAnswersAreCheckedOneByOne) {
  // The answers are used in order. "x" and "y" are each refused with a box of their own, and "ok"
  // ends the question.
  ask.input_answers = {"x", "y", "ok"};
  std::string value = "start";
  const auto check = [](const std::string& t) { return t == "ok" ? std::string() : "\"" + t + "\" is not ok."; };
  EXPECT_TRUE(Ask().InputCheckedLine("C", "P", value, check));
  EXPECT_EQ(value, "ok");
  ASSERT_EQ(ask.boxes.size(), 2u);
  EXPECT_EQ(ask.boxes[1].text, "\"y\" is not ok.");
  ask.input_answers = {"x"};
  value = "start";
  // After the single answer is refused there is none left, so the question ends as cancelled and
  // the value keeps its old text.
  EXPECT_FALSE(Ask().InputCheckedLine("C", "P", value, check));
  EXPECT_EQ(value, "start");
}
}  // namespace
