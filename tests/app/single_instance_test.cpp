// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <unistd.h>

#include "app/single_instance.h"
#include "child_process.h"
#include "tavox_process.h"
#include "test_support.h"

namespace {
// A second start of the program for the same user brings the first to the front, says so in one
// line and ends with 0: it did what was asked. The first runs on.
TEST(SingleInstance, SecondStartSaysItAndEndsWithSuccess) {
  TempWorkDir dir;
  dir.Write("tavox.ini", "rawflags=0\n[Directory]\nlocation=Quillon\n");
  const QProcessEnvironment env = TavoxEnvironment(dir);

  // A QProcess kills what it started when it goes; EndWithTest covers a test killed outright.
  QProcess first;
  first.setProcessEnvironment(env);
  EndWithTest(first);
  first.start(TAVOX_BINARY, {});
  ASSERT_TRUE(first.waitForStarted());
  // The first listens once it runs.
  ASSERT_TRUE(WaitTavoxListening(dir));

  QProcess second;
  second.setProcessEnvironment(env);
  EndWithTest(second);
  second.start(TAVOX_BINARY, {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(0, second.exitCode()) << second.readAllStandardError().toStdString();
  EXPECT_EQ("Tavox is already running and was brought to the front.\n", second.readAllStandardOutput().toStdString());
  EXPECT_EQ(QProcess::Running, first.state());

  first.terminate();
  if (!first.waitForFinished(5000)) first.kill();
}

class SingleInstanceHere : public testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  // What a later start does: asks, and waits for the answer.
  std::string AskToRaise() {
    QLocalSocket s;
    s.connectToServer(SingleInstance::ServerPath());
    if (!s.waitForConnected(1000)) return "no connection";
    s.write("raise\n");
    s.flush();
    if (!WaitUntil([&] { return s.canReadLine(); }, 5000)) return "no answer";
    return s.readLine().trimmed().toStdString();
  }
  TempWorkDir dir;
};

// A minimised window comes back in the state it had before: a maximised one stays maximised.
TEST_F(SingleInstanceHere, RaisedWindowKeepsItsState) {
  SingleInstance first;
  ASSERT_TRUE(first.IsFirst());
  struct Case {
    Qt::WindowStates before;
    Qt::WindowStates after;
  } cases[] = {{Qt::WindowMaximized | Qt::WindowMinimized, Qt::WindowMaximized},
               {Qt::WindowMinimized, Qt::WindowNoState},
               {Qt::WindowMaximized, Qt::WindowMaximized}};
  for (const Case& c : cases) {
    QMainWindow w;
    w.setWindowState(c.before);
    w.show();
    first.SetWindow(&w);
    EXPECT_EQ("raised", AskToRaise());
    EXPECT_EQ(c.after, w.windowState() & ~Qt::WindowActive) << c.before;
    EXPECT_TRUE(w.isVisible());
    first.SetWindow(nullptr);
  }
}

// A request that comes while the first is still starting is carried out once its window exists.
TEST_F(SingleInstanceHere, RequestDuringStartUpIsKept) {
  SingleInstance first;
  ASSERT_TRUE(first.IsFirst());
  EXPECT_EQ("raised", AskToRaise());
  QMainWindow w;
  w.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
  first.SetWindow(&w);
  EXPECT_EQ(Qt::WindowMaximized, w.windowState() & ~Qt::WindowActive);
  first.SetWindow(nullptr);
}
}  // namespace
