// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>

#include "child_process.h"
#include "tavox_process.h"

namespace {
// The desktop ending the session (SIGTERM, SIGHUP) ends Tavox as File | Exit does: it exits with
// 0, says why on standard error, and keeps its window's place for the next start.
TEST(EndSignal, EndsAsFileExitDoes) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    TempWorkDir dir;
    dir.Write("tavox.ini", "rawflags=0\n");
    QProcess tavox;
    tavox.setProcessEnvironment(TavoxEnvironment(dir));
    EndWithTest(tavox);
    tavox.start(TAVOX_BINARY, {});
    ASSERT_TRUE(tavox.waitForStarted());
    ASSERT_TRUE(WaitTavoxListening(dir));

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
