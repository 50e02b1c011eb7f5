// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <unistd.h>

#include "child_process.h"
#include "private_bus.h"
#include "test_support.h"

namespace {
// The desktop ending the session (SIGTERM, SIGHUP) ends Tavox as File | Exit does: it exits with
// 0, says why on standard error, and keeps its window's place for the next start.
TEST(EndSignal, EndsAsFileExitDoes) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    TempWorkDir dir;
    dir.Write("tavox.ini", "rawflags=0\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVOX", QString::fromStdString(dir.path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(PrivateSessionBus()));
    QProcess tavox;
    tavox.setProcessEnvironment(env);
    EndWithTest(tavox);
    tavox.start(TAVOX_BINARY, {});
    ASSERT_TRUE(tavox.waitForStarted());
    const std::string socket = "tavox-" + std::to_string(getuid()) + ".socket";
    ASSERT_TRUE(WaitUntil([&] { return dir.Exists(socket); }, 30000));

    kill(static_cast<pid_t>(tavox.processId()), sig);
    ASSERT_TRUE(tavox.waitForFinished(30000)) << sig;
    const std::string err = tavox.readAllStandardError().toStdString();
    EXPECT_EQ(tavox.exitStatus(), QProcess::NormalExit) << sig << err;
    EXPECT_EQ(tavox.exitCode(), 0) << sig << err;
    EXPECT_NE(err.find(sig == SIGTERM ? "Tavox: SIGTERM: ending as after File | Exit" : "Tavox: SIGHUP: ending"),
              std::string::npos)
        << err;
    EXPECT_NE(dir.Read("tavox.ini").find("[Window]"), std::string::npos) << dir.Read("tavox.ini");
  }
}
}  // namespace
