// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/work_dir.h"
#include "test_support.h"

namespace {
// Checks how the TAVOX environment variable becomes the working folder, and how an unusable folder
// is described. Each case sets or clears the variable, calls InitWorkingDirectory, and then looks
// at tavox_path, WorkPath or WorkingDirectoryProblem, which follow from that call. Both the
// variable and tavox_path outlive a test, so TearDown clears the first and points the second back
// at the temporary folder.
class WorkDir : public testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override {
    unsetenv("TAVOX");
    tavox_path = dir.path();
  }
  TempWorkDir dir;
  ScriptedQuestions ask;
};

// Every value of TAVOX ends up with its separator, one character long too.
TEST_F(WorkDir, TavoxAlwaysEndsInASeparator) {
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  struct Case {
    const char* env;  // null: unset
    std::string expected;
  } cases[] = {{"/data", "/data/"}, {"/data/", "/data/"}, {".", "./"}, {"x", "x/"}, {"/", "/"},
               {"", std::string(cwd) + "/"}, {nullptr, std::string(cwd) + "/"}};
  for (const Case& c : cases) {
    if (c.env)
      setenv("TAVOX", c.env, 1);
    else
      unsetenv("TAVOX");
    // The variable must be set before this call. An empty value counts like an unset one: both
    // give the current folder.
    InitWorkingDirectory();
    EXPECT_EQ(c.expected, tavox_path) << (c.env ? c.env : "(unset)");
    EXPECT_EQ(c.expected + "tavox.ini", WorkPath("tavox.ini"));
  }
}

TEST_F(WorkDir, AFolderThatCannotHoldTheFilesIsNamedWithTheReason) {
  dir.Write("plain-file", "x");
  mkdir(dir.File("folder").c_str(), 0755);
  struct Case {
    std::string env;
    std::string why;  // empty: usable
  } cases[] = {{dir.File("folder"), ""},
               {dir.File("missing"), "which does not exist"},
               {dir.File("plain-file"), "which is not a folder"}};
  for (const Case& c : cases) {
    setenv("TAVOX", c.env.c_str(), 1);
    InitWorkingDirectory();
    const std::string problem = WorkingDirectoryProblem();
    if (c.why.empty()) {
      EXPECT_EQ("", problem);
      continue;
    }
    // The quoted path is the one with its separator added, so a value ending in "missing" is shown
    // as "missing/".
    EXPECT_EQ("Tavox keeps its settings and logs in the working folder \"" + c.env + "/\" (from TAVOX), " + c.why +
                  ". Set TAVOX to a folder you can write to, or start Tavox in one.",
              problem);
  }
  EXPECT_TRUE(ask.boxes.empty());
}
}  // namespace
