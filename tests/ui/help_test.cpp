// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

#include <QTest>
#include <cstdlib>

#include <QFile>
#include <QPushButton>

#include "ui/help.h"
#include "test_support.h"
#include "ui/graph_select_dialog.h"
#include "ui/preferences_dialog.h"
#include "ui/rec_input_dialog.h"

namespace {
// Checks that help opens through xdg-open, that a failure to do so ends in a message box naming
// the help file, and that the dialogs' help buttons lead to sections present in the page. The
// fixture makes a temporary directory the whole PATH, so a test decides by FakeOpener whether
// xdg-open exists and how it ends. OpenHelp is then called and WaitUntil waits for the outcome.
// The section test works without the fixture and replaces the opener by one that only records its
// target.
class Help : public testing::Test {
 protected:
  void SetUp() override {
    SetHelpOpener(nullptr);
    // getenv gives null for an unset variable, which std::string must not be built from. The copy
    // is needed because setenv may invalidate the pointer.
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    // Only what the test puts there is found: no real browser is ever started.
    setenv("PATH", dir.path().c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }
  void FakeOpener(const std::string& script) {
    dir.Write("xdg-open", "#!/bin/sh\n" + script + "\n");
    // Without the execute bit a search of PATH would not accept the script as a program.
    chmod(dir.File("xdg-open").c_str(), 0755);
  }
  // The fake opener wrote its process id, and that process is gone (reaped by the program).
  bool OpenerEnded() const {
    if (!dir.Exists("opener.pid")) return false;
    const std::string text = dir.Read("opener.pid");
    // The shell creates the file before echo fills it, so only a final newline shows that the
    // number is complete.
    if (text.empty() || text.back() != '\n') return false;
    const pid_t pid = static_cast<pid_t>(std::atoi(text.c_str()));
    // Signal 0 only asks whether the process exists. An ended child that has not been waited for
    // still exists, so ESRCH means it was reaped too. The pid > 0 test matters because kill with 0
    // addresses the whole process group.
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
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
    // A box left from the case before would end the wait below at once.
    ask.boxes.clear();
    // The null case comes after scripts were written, so the last one has to be removed.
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
  // The opener leaves its process id last, so the test knows when it has ended and the
  // program has heard of its exit code.
  FakeOpener("echo \"$1\" > \"" + dir.File("opened") + "\"; echo $$ > \"" + dir.File("opener.pid") + "\"");
  OpenHelp();
  ASSERT_TRUE(WaitUntil([&] { return OpenerEnded(); }, 10000));
  EXPECT_EQ("file://" + HelpIndexPath() + "\n", dir.Read("opened"));
  EXPECT_TRUE(ask.boxes.empty());
}
std::string help_target;

TEST(HelpSections, EachDialogsHelpButtonOpensItsSectionAndTheSectionIsThere) {
  ResetGlobals();
  SetHelpOpener([](const std::string& target) { help_target = target; });
  QFile page(QString::fromStdString(HelpIndexPath()));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  RecInputValues values;
  // The selection dialog keeps hold of this vector, so it is declared before the cases and
  // destroyed after them.
  std::vector<uint8_t> ticks(3, 0);
  struct Case {
    const char* section;
    std::unique_ptr<vekDialog> dialog;
  } cases[] = {
      {"preferences", std::make_unique<vekPreferencesDialog>(nullptr, 300)},
      {"connect", std::make_unique<vekPreferencesDialog>(nullptr, 2200)},
      {"load-records", std::make_unique<vekRecInputDialog>(nullptr, values, true, 0)},
      {"graph-select", std::make_unique<vekGraphSelectDialog>(nullptr, 3, std::vector<std::string>{"NO", "NO2", "NOx"}, ticks)},
  };
  for (Case& c : cases) {
    // One dialog class serves both 300 and 2200, so the section must follow from the resource
    // number, not the class.
    EXPECT_EQ(c.section, HelpSectionOf(c.dialog->ResourceId()));
    EXPECT_TRUE(html.contains(QString("id=\"%1\"").arg(c.section))) << c.section;
    auto* help = c.dialog->Control<QPushButton>(9);
    ASSERT_NE(nullptr, help) << c.section;
    // A button that opens nothing must not pass on the target of the dialog before.
    help_target.clear();
    help->click();
    EXPECT_EQ(HelpIndexPath() + "#" + c.section, help_target);
  }
  // The opener is shared by the whole program, so later tests must not inherit the recording one.
  SetHelpOpener(nullptr);
  // The troubleshooting section answers what a failed poll says.
  EXPECT_TRUE(html.contains("id=\"troubleshooting\""));
  EXPECT_TRUE(html.contains("Found 0 instruments"));
  EXPECT_FALSE(html.contains("Instrument | Poll All"));
}
}  // namespace
