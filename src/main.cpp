#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/main_frame.h"
#include "app/qt_questions.h"
#include "app/single_instance.h"
#include "base/hooks.h"
#include "app/vek_app.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("Tavox");
  QApplication::setDesktopFileName("tavox");
  SingleInstance instance;
  if (!instance.IsFirst()) return -1;
  try {
    QtUserQuestions questions;
    SetUserQuestions(&questions);
    SetCursorHook([](bool busy) {
      if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
      else
        QApplication::restoreOverrideCursor();
    });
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
