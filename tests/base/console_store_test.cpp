// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/console_store.h"
#include "base/messages.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Records what the store asks of its window, so the tests can check the icon without a real one.
// It starts with 812, the icon the store sets again once the console has been painted.
struct FakeView : ConsoleView {
  bool minimised = false;
  int icon = 812;
  int shows = 0;
  bool IsMinimised() const override { return minimised; }
  void SetFrameIcon(int i) override { icon = i; }
  void ShowNewest() override { ++shows; }
};

class Console : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // The console and message functions write to the store this global points to. TearDown clears
    // it before the store is destroyed.
    console_store = &store;
  }
  void TearDown() override { console_store = nullptr; }
  std::string Line(int i) { return store.Line(i); }
  TempWorkDir dir;
  FakeView view;
  // Declared after `view`, whose address it takes, so the view is built first and outlives the
  // store.
  ConsoleStore store{&view};
};

TEST_F(Console, LongTextWrapsAndBytesAreEscaped) {
  ConsoleWriteLine(std::string(300, 'a'));
  // A line holds 127 characters: 300 = 127 + 127 + 46.
  ASSERT_EQ(3, store.line_count);
  EXPECT_EQ(127u, Line(0).size());
  EXPECT_EQ(127u, Line(1).size());
  EXPECT_EQ(46u, Line(2).size());

  ConsoleWriteLine(std::string("bell\x07 e\xE9"));
  EXPECT_EQ("bell\\x07 e\\xE9", Line(3));
  // An escape that no longer fits starts the next line.
  ConsoleWriteLine(std::string(125, 'b') + "\x01");
  // The escape takes four characters, and 125 + 4 is more than 127. It moves to the next line
  // whole instead of being split.
  EXPECT_EQ(std::string(125, 'b'), Line(4));
  EXPECT_EQ("\\x01", Line(5));
}

TEST_F(Console, StoreKeepsTheLast128Lines) {
  for (int i = 1; i <= 129; ++i) ConsoleWriteLine("line " + std::to_string(i));
  EXPECT_EQ(128, store.line_count);
  EXPECT_EQ("line 2", Line(0));
  EXPECT_EQ("line 129", Line(127));
}

TEST_F(Console, CharacterOutput) {
  // With true, the carriage return is shown as an escape and ends the line. The C after it is a
  // partial line, which ShownLines counts and line_count does not.
  for (char c : std::string("AB\rC")) ConsoleWriteChar(c, true);
  EXPECT_EQ("AB\\x0D", Line(0));
  EXPECT_EQ(1, store.line_count);
  EXPECT_EQ("C", Line(1));
  EXPECT_EQ(2, store.ShownLines());
  // A full partial line goes on in the next one.
  for (int i = 0; i < 130; ++i) ConsoleWriteChar('x', false);
  // "C" and 130 x make 131 characters: 127 fill this line and 4 go on in the next.
  EXPECT_EQ("C" + std::string(126, 'x'), Line(1));
  EXPECT_EQ("xxxx", Line(2));
}

TEST_F(Console, AttentionIconWhileMinimised) {
  view.minimised = true;
  ErrorMsg("broken");
  EXPECT_EQ(813, view.icon);
  // A plain message does not replace the icon of an error that has not been seen; only Painted
  // clears it.
  InfoMsg("plain");
  EXPECT_EQ(813, view.icon);
  store.Painted();
  EXPECT_EQ(812, view.icon);
  InfoMsg("plain again");
  EXPECT_EQ(815, view.icon);
  store.Painted();
  WarningMsg("careful");
  EXPECT_EQ(816, view.icon);
  store.Painted();
  WarningMsg("careful");
  store.Painted();
  store.attention_colour = Blue;
  ConsoleWriteChar('x', false);  // character output has no icon of its own for blue
  EXPECT_EQ(815, view.icon);
}

TEST_F(Console, LogHoldsWhatTheConsoleShows) {
  // With 0 the log is appended to and the earlier text stays; with 1, further down, the file
  // starts anew.
  prefs.logfile_create = 0;
  dir.Write("tavox.log", "earlier\n");
  ASSERT_EQ(0, store.ToggleLog("tavox.log"));
  EXPECT_EQ("Log file \"" + dir.File("tavox.log") + "\" opened.", Line(0));
  ErrorMsg("code %d", 7);
  ConsoleWriteLine(std::string(130, 'z'));
  for (char c : std::string("ok\n")) ConsoleWriteChar(c, false);
  // The second call closes the log.
  ASSERT_EQ(0, store.ToggleLog("tavox.log"));
  const std::string log = dir.Read("tavox.log");
  const std::string head = "earlier\n\n;;\n;; " + dir.File("tavox.log") + " ";
  ASSERT_EQ(head, log.substr(0, head.size()));
  // The rest of the header line is not compared; the body starts after the ";;" line that ends the
  // header.
  const size_t body = log.find(";;\n", head.size()) + 3;
  // The log does not wrap: the 130 z stand on one line here, though the console splits them at
  // 127. Closing adds the blank line at the end.
  EXPECT_EQ("Log file \"" + dir.File("tavox.log") + "\" opened.\nerror: code 7\n" + std::string(130, 'z') +
                "\nok\\x0A\n\n",
            log.substr(body));

  prefs.logfile_create = 1;
  ASSERT_EQ(0, store.ToggleLog("tavox.log"));
  store.CloseLog();
  EXPECT_EQ(";;\n", dir.Read("tavox.log").substr(0, 3));
}

// Opening the log copies what the console already shows, as the help says.
TEST_F(Console, LogStartsWithTheLinesAlreadyInTheConsole) {
  prefs.logfile_create = 1;
  InfoMsg("Tavox 1.0");
  WarningMsg("first %d", 1);
  ASSERT_EQ(0, store.ToggleLog("tavox.log"));
  InfoMsg("after");
  store.CloseLog();
  const std::string log = dir.Read("tavox.log");
  // A new file opens with ";;" and a newline, so the search starts at 3 to find the line that ends
  // the header.
  const size_t body = log.find(";;\n", 3) + 3;
  EXPECT_EQ("Tavox 1.0\nwarning: first 1\nLog file \"" + dir.File("tavox.log") + "\" opened.\nafter\n\n",
            log.substr(body));
}

TEST_F(Console, LogThatCannotBeOpened) {
  ScriptedQuestions ask;
  // A folder with the log's name makes the open fail whatever rights the user running the test
  // has.
  mkdir(dir.File("tavox.log").c_str(), 0755);
  EXPECT_EQ(-1, store.ToggleLog("tavox.log"));
  EXPECT_FALSE(store.log_open);
  EXPECT_EQ("error: Unable to open \"" + dir.File("tavox.log") + "\" for writing.", Line(store.line_count - 1));
}
}  // namespace
