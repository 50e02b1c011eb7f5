// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/colour_scheme.h"
#include "app/main_frame.h"
#include "app/qt_questions.h"
#include "app/single_instance.h"
#include "app/vek_app.h"
#include "app/window_hooks.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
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
      DebugMsg("Entering MessageLoop");
      code = QApplication::exec();
      app.TermInstance();
    }
    SetUserQuestions(nullptr);
    return code;
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "Exception", e.what());
    return -1;
  }
}
