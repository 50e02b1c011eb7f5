// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program itself started by a test, in the test's working directory: off screen, its runtime
// folder there, its data service on a bus of its own (no other test holds the name there).
#include <unistd.h>

#include <QProcessEnvironment>
#include <string>

#include "private_bus.h"
#include "test_support.h"

inline QProcessEnvironment TavoxEnvironment(const TempWorkDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TAVOX", QString::fromStdString(dir.path()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
  env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(PrivateSessionBus()));
  return env;
}

// Whether the program started in `dir` listens for later starts (it has its window then).
inline bool WaitTavoxListening(const TempWorkDir& dir) {
  const std::string socket = "tavox-" + std::to_string(getuid()) + ".socket";
  return WaitUntil([&] { return dir.Exists(socket); }, 30000);
}
