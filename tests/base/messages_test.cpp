// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/console_store.h"
#include "base/hooks.h"
#include "base/messages.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Sends messages through the functions under test and checks which outlet each one reaches: a box
// recorded by ScriptedQuestions, a line in a ConsoleStore, or stderr. The outlet depends on
// globals: the console_store pointer, the prefs flags and the hooks for a modal dialog, a closed
// main window and the fatal exit. The fixture therefore resets the preferences and the console
// pointer before each test, and a test that sets a hook puts it back itself.
int fatal_code = 0;

class Messages : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    console_store = nullptr;
  }
  // The stores are locals of the test bodies and are gone by now, so a pointer left here would
  // dangle into the next test.
  void TearDown() override { console_store = nullptr; }
  ScriptedQuestions ask;
};

TEST_F(Messages, WithoutConsoleEachBecomesABox) {
  prefs.debug_flag = 1;
  struct Case {
    int (*fn)(const char*, ...);
    const char* caption;
    const char* text;
  } cases[] = {{DebugMsg, "Debug", "debug: n=5"},
               {InfoMsg, "Message", "n=5"},
               {WarningMsg, "Warning", "warning: n=5"},
               {ErrorMsg, "Error", "error: n=5"}};
  for (const Case& c : cases) {
    c.fn("n=%d", 5);
    ASSERT_FALSE(ask.boxes.empty());
    EXPECT_EQ(c.caption, ask.boxes.back().caption);
    EXPECT_EQ(c.text, ask.boxes.back().text);
    EXPECT_EQ(MB_OK, ask.boxes.back().buttons);
  }
}

TEST_F(Messages, GatesSilenceButErrorStillFails) {
  prefs.debug_flag = 0;
  prefs.warning_flag = 0;
  prefs.error_flag = 0;
  EXPECT_EQ(0, DebugMsg("x"));
  EXPECT_EQ(0, WarningMsg("x"));
  // The gate hides the text but not the result: -1 comes back either way, so a caller that passes
  // it on still reports failure.
  EXPECT_EQ(-1, ErrorMsg("x"));
  EXPECT_TRUE(ask.boxes.empty());
  EXPECT_EQ(0, StatusMsg("no status bar: dropped"));
}

TEST_F(Messages, ConsoleTakesThemUnlessForcedToWindows) {
  ConsoleStore store;
  console_store = &store;
  prefs.debug_flag = 1;
  DebugMsg("d");
  WarningMsg("w");
  ErrorMsg("e");
  InfoMsg("i");
  EXPECT_TRUE(ask.boxes.empty());
  EXPECT_EQ(DarkGreen, store.LineColour(0));
  EXPECT_EQ(Blue, store.LineColour(1));
  EXPECT_EQ(Red, store.LineColour(2));
  EXPECT_EQ(Black, store.LineColour(3));
  EXPECT_EQ(std::string("error: e"), store.Line(2));

  prefs.force_window_output = 1;
  WarningMsg("to a box");
  ASSERT_EQ(1u, ask.boxes.size());
  EXPECT_EQ("Warning", ask.boxes[0].caption);
  EXPECT_EQ("warning: to a box", ask.boxes[0].text);
  // Still the four lines from before: the forced warning went to the box instead of the console,
  // not to both.
  EXPECT_EQ(4, store.line_count);
}

// Behind a modal dialog the console is out of sight: warnings and errors also come as a box.
TEST_F(Messages, ModalDialogBringsWarningsAndErrorsToTheFront) {
  ConsoleStore store;
  console_store = &store;
  prefs.debug_flag = 1;
  SetModalCheck([] { return true; });
  DebugMsg("d");
  InfoMsg("i");
  WarningMsg("w");
  ErrorMsg("Bad refresh interval: %d.", 4);
  // Cleared before the assertions, because a failing ASSERT leaves the test at once and would keep
  // the hook set for later tests.
  SetModalCheck(nullptr);
  EXPECT_EQ(4, store.line_count);
  ASSERT_EQ(2u, ask.boxes.size());
  EXPECT_EQ("Warning", ask.boxes[0].caption);
  EXPECT_EQ("warning: w", ask.boxes[0].text);
  EXPECT_EQ("Error", ask.boxes[1].caption);
  EXPECT_EQ("error: Bad refresh interval: 4.", ask.boxes[1].text);

  // With the check removed the same call writes only to the console: five lines, still two boxes.
  ErrorMsg("no dialog");
  EXPECT_EQ(2u, ask.boxes.size());
  EXPECT_EQ(5, store.line_count);
}

// After the main window has closed nothing waits for a click: the last words go to stderr.
TEST_F(Messages, AfterTheMainWindowHasGoneMessagesGoToStderr) {
  prefs.debug_flag = 1;
  SetMainWindowGone(true);
  testing::internal::CaptureStderr();
  DebugMsg("TDDEServer stopped");
  ErrorMsg("late %s", "error");
  const std::string err = testing::internal::GetCapturedStderr();
  SetMainWindowGone(false);
  EXPECT_TRUE(ask.boxes.empty());
  EXPECT_EQ("debug: TDDEServer stopped\nerror: late error\n", err);
}

TEST_F(Messages, FatalShowsEverywhereAndEnds) {
  ConsoleStore store;
  console_store = &store;
  prefs.force_window_output = 1;
  // The throw carries control back to the test instead of ending the process. The lambda captures
  // nothing, so the code goes out through a file-level variable.
  SetFatalExit([](int code) { fatal_code = code; throw 1; });
  try {
    FatalMsg("Cannot allocate %s object.", "Port");
  } catch (int) {
  }
  SetFatalExit(nullptr);
  EXPECT_EQ(-1, fatal_code);
  EXPECT_EQ(std::string("fatal: Cannot allocate Port object."), store.Line(0));
  EXPECT_EQ("Fatal!", ask.boxes.back().caption);
}
}  // namespace
