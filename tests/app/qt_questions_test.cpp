// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_questions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "ui/line_input_dialog.h"
#include "ui/title_fit.h"

namespace {
// Runs `ask` and, once its dialog is up, notes the dialog's width and closes it.
template <typename Ask>
int ShownWidth(Ask ask) {
  int width = -1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    width = dialog->width();
    dialog->reject();
  });
  poll.start(10);
  ask();
  return width;
}

// Titles that the desktop cut before: the dialogs are wide enough for all of them.
const char* const kTitles[] = {"Instrument Response", "Update Instrument Firmware Program", "Ethernet Configuration"};

TEST(QuestionDialogs, MessageBoxesAndInputsAreWideEnoughForTheirTitles) {
  QtUserQuestions questions;
  for (const char* title : kTitles) {
    const int need = TitleFitWidth(title);
    EXPECT_GE(ShownWidth([&] { questions.MessageBox("OK", title, MB_OK, MB_ICONINFORMATION); }), need) << title;
    std::string value = "1";
    EXPECT_GE(ShownWidth([&] { questions.InputLine(title, "Enter the IP address to use.", value); }), need) << title;
    EXPECT_GE(ShownWidth([&] { questions.InputCheckedLine(title, "Address", value, [](const std::string&) { return std::string(); }); }), need) << title;
  }
}

TEST(QuestionDialogs, ALongerTitleNeedsMoreRoom) {
  EXPECT_GT(TitleFitWidth("Update Instrument Firmware Program"), TitleFitWidth("Update"));
  EXPECT_GT(TitleFitWidth(""), 0);
}
}  // namespace
