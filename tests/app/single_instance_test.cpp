#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <unistd.h>

#include "private_bus.h"
#include "test_support.h"

namespace {
// A second start of the program for the same user ends with -1 and leaves the first running.
TEST(SingleInstance, SecondStartEndsAtOnce) {
  TempWorkDir dir;
  dir.Write("tavox.ini", "rawflags=0\n[Directory]\nlocation=Quillon\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TAVOX", QString::fromStdString(dir.path()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
  // Its data service has a bus of its own: no other test holds the name there.
  env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(PrivateSessionBus()));

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(TAVOX_BINARY, {});
  ASSERT_TRUE(first.waitForStarted());
  // The first holds its lock once it runs.
  for (int i = 0; i < 100 && !dir.Exists("tavox-" + std::to_string(getuid()) + ".lock"); ++i) QTest::qWait(50);
  ASSERT_TRUE(dir.Exists("tavox-" + std::to_string(getuid()) + ".lock"));

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(TAVOX_BINARY, {});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(255, second.exitCode());
  EXPECT_EQ(QProcess::Running, first.state());

  first.terminate();
  if (!first.waitForFinished(5000)) first.kill();
}
}  // namespace
