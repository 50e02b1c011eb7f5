// SPDX-License-Identifier: GPL-3.0-or-later
// Editing item values: the prompts, the choices, the commands built from the instrument's command
// texts (never used as formats), the instrument's refusals, against a scripted instrument.
#include "instrument/item_edit.h"

#include <gtest/gtest.h>

#include <memory>

#include "inst_peers.h"
#include "instrument/inst.h"
#include "instrument/screen_parse.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "screen_test_support.h"
#include "settings/preferences.h"

namespace {
// Remembers the item's colour at every repaint.
class ColourView : public RecordingView {
 public:
  // Holds a reference, so each repaint sees the item's colour at that moment. The items must
  // outlive the view, which is why the fixture declares them first.
  explicit ColourView(ScreenItems& items) : items_(items) {}
  void RepaintItem(int index) override {
    RecordingView::RepaintItem(index);
    colours.push_back(items_.items[index].value_colour);
  }
  std::vector<TColor> colours;

 private:
  ScreenItems& items_;
};

// Runs the whole edit over a real TCP connection to a scripted peer on this machine. A test
// describes its items, scripts the peer's replies and the user's answers, then presses buttons and
// compares what the peer received.
class ItemEdit_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    inst = TcpInstAtPeer(peer.port());
    ASSERT_NE(inst, nullptr);
  }
  void Serve(std::vector<PeerReply> replies) {
    // The replies are handed over before the connection is made, so the peer has its script when
    // the first command arrives. An empty script still connects, for tests that expect nothing to
    // be sent.
    peer.Serve(std::move(replies));
    ASSERT_EQ(inst->tcp->Connect(), 0);
  }
  // Items from description lines; item i's button is control 2001 + i.
  void Describe(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    ParseScreenDescription(text, '\n', 20, items);
  }
  int Press(int index) { return ButtonPress(items, kFirstItemButton + index, *inst, questions, view); }
  std::vector<std::string> Sent() { return peer.Commands(); }

  TempWorkDir dir;
  ScriptedQuestions questions;
  LoopbackPeer peer;
  std::unique_ptr<vekInst> inst;
  ScreenItems items;
  ColourView view{items};
};
}  // namespace

TEST_F(ItemEdit_, CommandsAreFilledByOurOwnCodeAndOddOnesRefused) {
  struct Case {
    // A command may hold one plain %s or %d, and both take the value as text. %% becomes a single
    // percent sign, and a command with no placeholder passes unchanged. A second placeholder, a
    // width, a length letter, another conversion or a lone % is refused with -1.
    const char* command;
    const char* value;
    int result;
    const char* filled;
  } cases[] = {
      {"set co coef %s", "1.2", 0, "set co coef 1.2"},
      {"set range %d", "3", 0, "set range 3"},
      {"set %s gas", "zero", 0, "set zero gas"},
      {"set span %d%%", "80", 0, "set span 80%"},
      {"set save params", "x", 0, "set save params"},
      {"set x %s", "%n %s %d", 0, "set x %n %s %d"},  // typed text is data
      {"set x %n", "1", -1, ""},
      {"set x %s%s", "1", -1, ""},
      {"set x %s %d", "1", -1, ""},
      {"set x %ld", "1", -1, ""},
      {"set x %5s", "1", -1, ""},
      {"set x %", "1", -1, ""},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(FillItemCommand(c.command, c.value, out), c.result) << c.command;
    // After a refusal the output is not compared, so those rows leave filled empty.
    if (c.result == 0) {
      EXPECT_EQ(out, c.filled) << c.command;
    }
  }
  std::string out;
  ASSERT_EQ(FillItemCommand("set x %s", std::string(200, 'v'), out), 0);
  // The full command would be 6 + 200 = 206 characters; it is cut to 127.
  EXPECT_EQ(out.size(), 127u);
}

TEST_F(ItemEdit_, EditPromptsFollowNameAndPicture) {
  // The picture stands between the kind letter B and the semicolon, the command after it. The four
  // lines cover name and picture, name alone, picture alone and neither; blanks before a name do
  // not reach the prompt.
  Describe({"  Chamber:3f1Bdd.d;set a %s", "Coef:4fB;set b %s", ":5fBhh:mm;set c %s", ":6fB;set d %s"});
  const char* prompts[] = {"Please enter a new value for Chamber, using a dd.d format.",
                           "Please enter a new value for Coef.", "Please enter a new value, using a hh:mm format.",
                           "Please enter a new value."};
  for (int i = 0; i < 4; i++) {
    questions.prompts.clear();
    ItemEdit edit;
    // No input answer is scripted, so the prompt is recorded and the edit ends as a cancel.
    EXPECT_EQ(BeginItemEdit(items, kFirstItemButton + i, questions, view, edit), kEditFailed);  // cancelled
    EXPECT_EQ(questions.prompts, std::vector<std::string>{prompts[i]});
  }
}

TEST_F(ItemEdit_, AnEnteredValueIsSentAndShownWhenTheInstrumentTakesIt) {
  Describe({"CO coef:14f3Bd.ddd;set co coef %s"});
  items.items[0].value = "1.000";
  items.items[0].value_colour = Red;
  // The reply decides the outcome: the command echoed with "ok" is an acceptance, and anything
  // else is shown to the user. "9" fits the picture d.ddd, so it passes the local check and is
  // refused only by the instrument.
  Serve({"set co coef 1.25 ok\r\n", "set co coef 9 too high\r\n"});
  questions.input_answers = {"1.25", "9"};
  EXPECT_EQ(Press(0), 0);
  EXPECT_EQ(items.items[0].value, "1.25");
  // Whitened while the user types, restored after.
  ASSERT_GE(view.colours.size(), 2u);
  EXPECT_EQ(view.colours[0], White);
  EXPECT_EQ(view.colours[1], Red);
  EXPECT_EQ(items.items[0].value_colour, Red);

  EXPECT_EQ(Press(0), -1);
  // The refused 9 must not replace the value accepted before it.
  EXPECT_EQ(items.items[0].value, "1.25");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"set co coef 1.25\r", "set co coef 9\r"}));
  ASSERT_FALSE(questions.boxes.empty());
  EXPECT_EQ(questions.boxes.back().caption, "Instrument Response");
  EXPECT_EQ(questions.boxes.back().text, "set co coef 9 too high");
  EXPECT_EQ(view.focus, 2);
}

TEST_F(ItemEdit_, ChoicesSendTheChosenTextOrValue) {
  Describe({"Gas units:4.2-3x{ppb ppm ug/m3 mg/m3}(1 3)Tset gas unit %s",
            "Range:15f{Code_0 Code_1}Lset range %d", "Avg:12d{1 2 5 10}Iset avg time %d",
            "Meas:6.8-9x{NO/NO\x04 NO NO\x04}Tset meas mode %s"});
  items.items[0].value = "mg/m3";
  items.items[1].value = "3";
  Serve({"set gas unit ppm ok\r\n", "set range 1 ok\r\n", "set avg time 3 ok\r\n", "set meas mode no/nox ok\r\n"});
  // Answers are positions in the offered list, not in the braces: 0 for the gas units means ppm.
  // For the averaging time, 3 picks "10", yet the command carries the position 3.
  questions.choice_answers = {0, 1, 3, 0};
  EXPECT_EQ(Press(0), 0);
  EXPECT_EQ(Press(1), 0);
  EXPECT_EQ(Press(2), 0);
  EXPECT_EQ(Press(3), 0);
  // The \x04 character is sent as a plain x, so "NO/NO\x04" goes out as "NO/NOx", while the item
  // keeps the original character in its value.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"set gas unit ppm\r", "set range 1\r", "set avg time 3\r",
                                              "set meas mode NO/NOx\r"}));
  ASSERT_EQ(questions.choices.size(), 4u);
  EXPECT_EQ(questions.choices[0].choices, (std::vector<std::string>{"ppm", "mg/m3"}));
  EXPECT_EQ(questions.choices[0].preselected, 1);  // the value shown
  // Underscores in the description stand for blanks, since a blank would split the word in two.
  EXPECT_EQ(questions.choices[1].choices, (std::vector<std::string>{"Code 0", "Code 1"}));
  EXPECT_EQ(questions.choices[1].preselected, 0);  // "3" is none of them
  EXPECT_EQ(questions.choices[0].place.y, 200);
  EXPECT_EQ(view.places, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(items.items[0].value, "ppm");
  EXPECT_EQ(items.items[1].value, "Code 1");
  EXPECT_EQ(items.items[3].value, "NO/NO\x04");
  EXPECT_TRUE(Problems(questions).empty());
}

TEST_F(ItemEdit_, ARefusedChoiceShowsTheReplyAndKeepsTheValue) {
  // (0 1) offers only local and remote, so answer 1 below is remote.
  Describe({"Mode:4.12-13x{local remote service service}(0 1)Tset mode %s"});
  items.items[0].value = "local";
  // A colour other than the default, so that its return after the refusal can be seen.
  items.items[0].value_colour = Blue;
  Serve({"set mode remote bad cmd\r\n"});
  questions.choice_answers = {1};
  EXPECT_EQ(Press(0), -1);
  EXPECT_EQ(items.items[0].value, "local");
  EXPECT_EQ(items.items[0].value_colour, Blue);
  ASSERT_FALSE(questions.boxes.empty());
  EXPECT_EQ(questions.boxes.back().caption, "Instrument Response");
  EXPECT_EQ(questions.boxes.back().text, "set mode remote bad cmd");
}

TEST_F(ItemEdit_, NothingIsSentForARefusedCommandTextOrACancel) {
  // Two items have commands that cannot be filled; the other two have good commands but get no
  // answer from the user.
  Describe({"A:3fB;set a %n", "B:4{x y}Tset b %s%s", "C:5fB;set c %s", "D:6{p q}Lset d %d"});
  Serve({});
  // Item 0 uses up this single answer, so the value is asked for before the command is filled.
  // Item 2 then finds none left, which counts as a cancel.
  questions.input_answers = {"1"};
  EXPECT_EQ(Press(0), -1);
  questions.choice_answers = {0};
  EXPECT_EQ(Press(1), -1);
  EXPECT_EQ(Press(2), -1);  // input cancelled
  EXPECT_EQ(Press(3), -1);  // choice cancelled
  EXPECT_TRUE(Sent().empty());
  const std::vector<std::string> problems = Problems(questions);
  // Only the two refused commands are reported; a cancel is no problem to tell the user about.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("\"set a %n\""), std::string::npos);
  EXPECT_NE(problems[1].find("\"set b %s%s\""), std::string::npos);
  EXPECT_EQ(items.items[3].value_colour, Black);  // restored after the cancelled choice
}

TEST_F(ItemEdit_, ButtonChecksAndKindsWithoutAChoice) {
  Describe({"Save:Nset save params", "Heading", "Plain:5d{}Lset e %d", "Other:5d"});
  // The description gives this item no button, so one with a kind the code does not know is set up
  // by hand.
  items.buttons[3].visible = true;
  items.buttons[3].kind = 'Q';
  Serve({"set save params ok\r\n"});
  EXPECT_EQ(Press(0), 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"set save params\r"});
  // A heading has no visible button. The message names the control, 2001 + 1 = 2002.
  EXPECT_EQ(Press(1), -1);
  EXPECT_EQ(ButtonPress(items, 2045, *inst, questions, view), -1);
  // The empty braces leave no words to offer, which is reported as the missing translation below
  // but still returns 0. The unknown kind also returns 0, without any message.
  EXPECT_EQ(Press(2), 0);  // nothing to choose from
  EXPECT_EQ(Press(3), 0);  // an unknown kind does nothing
  EXPECT_EQ(Problems(questions), (std::vector<std::string>{"error: Button 2002 is not visible!",
                                                           "error: Could not locate button ID 2045",
                                                           "error: No translation present for button!"}));
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(ItemEdit_, AtMostTwentyChoicesAreOffered) {
  std::string words;
  // Gives w0 to w24. The list is cut after w19, so answer 19 is the last one offered, and the
  // choice still goes ahead after the warning.
  for (int i = 0; i < 25; i++) words += "w" + std::to_string(i) + " ";
  Describe({"Many:3d{" + words + "}Tset many %s"});
  Serve({"set many w19 ok\r\n"});
  questions.choice_answers = {19};
  EXPECT_EQ(Press(0), 0);
  ASSERT_EQ(questions.choices.size(), 1u);
  EXPECT_EQ(questions.choices[0].choices.size(), 20u);
  EXPECT_EQ(Problems(questions), std::vector<std::string>{"warning: n_selections is 25, max allowed is 20"});
}

TEST_F(ItemEdit_, TheStepsSplitAcrossThreads) {
  Describe({"Save:Nset save params"});
  // Carries the edit from the first step to the last: BeginItemEdit asks the user and fills in the
  // command, the caller sends it, and FinishItemEdit gets the send's result and the reply. The
  // send can therefore run on another thread.
  ItemEdit edit;
  // Kind N has nothing to ask, so the command is ready at once.
  ASSERT_EQ(BeginItemEdit(items, kFirstItemButton, questions, view, edit), kEditSend);
  EXPECT_EQ(edit.command, "set save params");
  // A send that timed out leaves the value alone and shows no reply box.
  EXPECT_EQ(FinishItemEdit(items, edit, -802, "", questions, view), -1);
  EXPECT_TRUE(questions.boxes.empty());
}

TEST(ItemPicture, ValuesAreCheckedAgainstTheItemsPicture) {
  struct Case {
    // Each d allows one digit, and fewer will do: d.ddd takes "1.5" and "1", but not "12.5",
    // "1.2345" or a bare trailing point. A leading minus in the picture permits a sign without
    // requiring it, and a colon must be present in the value. A picture of other letters limits
    // the length only: ABC takes "xyz" but not "wxyz".
    const char* picture;
    const char* value;
    // An item without a picture takes any text except an empty one.
    bool fits;
  } cases[] = {
      {"d.ddd", "1.234", true},   {"d.ddd", "1.5", true},     {"d.ddd", "1", true},      {"d.ddd", "abc", false},
      {"d.ddd", "12.5", false},   {"d.ddd", "1.2345", false}, {"d.ddd", "1.", false},    {"d.ddd", "", false},
      {"d.ddd", "-1.0", false},   {"dd.d", "10.5", true},     {"dd.d", ".5", false},     {"hh:mm", "14:05", true},
      {"hh:mm", "9:05", true},    {"hh:mm", "1405", false},   {"hh:mm", "14:05:00", false},
      {"-dd.d", "-3.5", true},    {"-dd.d", "3.5", true},     {"", "anything", true},    {"", "", false},
      {"ABC", "xyz", true},       {"ABC", "wxyz", false},
  };
  // PictureProblem returns the message for the user, so an empty string means the value fits.
  for (const Case& c : cases)
    EXPECT_EQ(PictureProblem(c.picture, c.value).empty(), c.fits) << c.picture << " / " << c.value;
  EXPECT_EQ(PictureProblem("d.ddd", "abc"), "The value must have the form d.ddd (each letter a digit).");
}

TEST_F(ItemEdit_, ABadValueIsNeverSentAndThePromptNamesTheItemUnderItsHeading) {
  // The indented lines belong to the heading above them. The empty line keeps its own index, so
  // Cell is item 5 and Flow item 6.
  Describe({"Coefficients", "  NO:3f3Bd.ddd;set no coef %s", "  NO2:4f3Bd.ddd;set no2 coef %s", "",
            "Temperature (C)", "  Cell:5f1Bdd.d;set cell %s", "Flow (l/min):6f1Bd.dd;set flow %s"});
  Serve({"set no coef 1.5 ok\r\n"});
  // "abc" is refused with the form that is allowed, and asked again; 1.5 then goes out.
  questions.input_answers = {"abc", "1.5"};
  EXPECT_EQ(Press(1), 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"set no coef 1.5\r"});
  // The single box is the one for "abc"; an accepted value brings up none.
  ASSERT_EQ(questions.boxes.size(), 1u);
  EXPECT_EQ(questions.boxes[0].text, "The value must have the form d.ddd (each letter a digit).");
  EXPECT_EQ(questions.prompts[0], "Please enter a new value for NO (Coefficients), using a d.ddd format.");
  // A cancel after a bad value sends nothing.
  questions.input_answers = {"12.5"};
  EXPECT_EQ(Press(2), -1);
  EXPECT_EQ(Sent().size(), 1u);

  const struct {
    int index;
    // A unit in parentheses is split off the name. An indented item takes it from its heading, so
    // Cell gets C from "Temperature (C)", while Flow is not indented and uses its own.
    const char* title;
    const char* unit;
  } names[] = {{1, "NO (Coefficients)", ""}, {2, "NO2 (Coefficients)", ""}, {5, "Cell (Temperature)", "C"},
               {6, "Flow", "l/min"}, {0, "Coefficients", ""}};
  for (const auto& n : names) {
    EXPECT_EQ(ItemTitle(items, n.index), n.title) << n.index;
    EXPECT_EQ(ItemUnit(items, n.index), n.unit) << n.index;
  }
  questions.prompts.clear();
  // The result does not matter here: with no answer left the edit is cancelled, but the prompt has
  // been recorded.
  Press(5);
  EXPECT_EQ(questions.prompts[0], "Please enter a new value for Cell (Temperature) in C, using a dd.d format.");
}

TEST_F(ItemEdit_, TheChoiceIsTitledWithTheItem) {
  Describe({"Ranges", "  NO:15f{Code_0 Code_1}Lset range no %d"});
  Serve({});
  // No choice answer is scripted, so the list is offered and then cancelled, which is enough to
  // record its title.
  EXPECT_EQ(Press(1), -1);  // cancelled
  ASSERT_EQ(questions.choices.size(), 1u);
  EXPECT_EQ(questions.choices[0].place.what, "NO (Ranges)");
}
