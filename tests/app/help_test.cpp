// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <cstdlib>

#include "app/help.h"
#include "test_support.h"

namespace {
// Checks how the help page is opened and how a failure is told, with a shell script named xdg-open
// in the browser's place. PATH is narrowed to the work directory, so OpenHelp finds the script of
// FakeOpener or nothing. The outcome comes later, as a recorded box or a file the script writes,
// so the tests wait for it.
class Help : public testing::Test {
 protected:
  void SetUp() override {
    SetHelpOpener(nullptr);
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    // Only what the test puts there is found: no real browser is ever started.
    setenv("PATH", dir.path().c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  void FakeOpener(const std::string& script) {
    dir.Write("xdg-open", "#!/bin/sh\n" + script + "\n");
    chmod(dir.File("xdg-open").c_str(), 0755);
  }
  TempWorkDir dir;
  ScriptedQuestions ask;

 private:
  std::string old_path_;
};

TEST_F(Help, NoBrowserIsSaidWithTheHelpFilesPath) {
  struct Case {
    const char* script;  // null: no xdg-open at all
    const char* why;
  } cases[] = {{"exit 3", "no web browser was found"},
               {"exit 4", "xdg-open ended with code 4"},
               {nullptr, "no web browser was found"}};
  for (const Case& c : cases) {
    // A box left from the case before would end the wait at once and be compared as this case's.
    ask.boxes.clear();
    if (c.script)
      FakeOpener(c.script);
    else
      remove(dir.File("xdg-open").c_str());
    OpenHelp();
    ASSERT_TRUE(WaitUntil([&] { return !ask.boxes.empty(); }, 5000)) << (c.script ? c.script : "none");
    EXPECT_EQ("Help", ask.boxes[0].caption);
    EXPECT_EQ(std::string("The help could not be shown: ") + c.why + ".\n\nOpen this file in a web browser:\n" +
                  HelpIndexPath(),
              ask.boxes[0].text);
  }
}

TEST_F(Help, ABrowserThatTakesThePageSaysNothing) {
  FakeOpener("echo \"$1\" > \"" + dir.File("opened") + "\"");
  OpenHelp();
  ASSERT_TRUE(WaitUntil([&] { return dir.Exists("opened"); }, 5000));
  // The file can exist before the script has ended, so a wrong box gets time to appear.
  QTest::qWait(200);
  EXPECT_EQ("file://" + HelpIndexPath() + "\n", dir.Read("opened"));
  EXPECT_TRUE(ask.boxes.empty());
}
}  // namespace
