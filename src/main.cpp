// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <exception>

#include "app/colour_scheme.h"
#include "app/main_frame.h"
#include "app/qt_questions.h"
#include "app/single_instance.h"
#include "app/vek_app.h"
#include "app/window_hooks.h"
#include "base/end_signals.h"

namespace {
// Ended by the desktop (logging out, a shutdown) or Ctrl+C: as File | Exit, with nobody there to
// answer. The plain questions answer themselves on standard error (quit anyway, hang up, cancel),
// and the close is tried again while polling or dialling winds down, for 20 s at most.
void EndUnattended(QMainWindow* frame, const char* signal_name) {
  fprintf(stderr, "Tavox: %s: ending as after File | Exit; its questions are answered here.\n", signal_name);
  SetUserQuestions(nullptr);
  auto* timer = new QTimer(QCoreApplication::instance());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  QObject::connect(timer, &QTimer::timeout, [frame, timer, deadline] {
    if (frame->close() || std::chrono::steady_clock::now() > deadline) {
      timer->stop();
      QCoreApplication::quit();
    }
  });
  timer->start(200);
}

QMainWindow* frame_to_end = nullptr;     // once the program is up
const char* end_asked_while_starting = nullptr;
}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  WatchEndSignals([](const char* name) {
    if (frame_to_end) EndUnattended(frame_to_end, name);
    else end_asked_while_starting = name;
  });
  QApplication::setApplicationName("Tavox");
  QApplication::setDesktopFileName("tavox");
  FollowDesktopColourScheme();
  SingleInstance instance;
  if (!instance.IsFirst()) {
    // Starting it again is a way to find it: that worked, and the shell is told so.
    if (instance.Raised()) {
      printf("Tavox is already running and was brought to the front.\n");
      return 0;
    }
    fprintf(stderr, "Tavox is already running but did not answer; its window could not be brought to the front.\n");
    return 1;
  }
  try {
    QtUserQuestions questions;
    SetUserQuestions(&questions);
    InstallWindowHooks();
    int code;
    {
      vekApp app;
      app.InitInstance();
      instance.SetWindow(app.Frame());
      frame_to_end = app.Frame();
      if (end_asked_while_starting) EndUnattended(frame_to_end, end_asked_while_starting);
      DebugMsg("Entering MessageLoop");
      code = QApplication::exec();
      frame_to_end = nullptr;
      app.TermInstance();
    }
    SetUserQuestions(nullptr);
    return code;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Exception", e.what());
    return -1;
  }
}
