// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/window_hooks.h"
#include "base/hooks.h"
#include "base/messages.h"
#include "links/modem.h"
#include "settings/preferences.h"
#include "ui/preferences_dialog.h"
#include "test_support.h"

namespace {
// An error raised while a modal dialog is up reaches the user above that dialog, not only the
// console behind it.
TEST(WindowHooks, ErrorOfAModalDialogComesAsABoxAboveIt) {
  ResetGlobals();
  vekModem modem;
  the_modem = &modem;
  TempWorkDir dir;
  ScriptedQuestions ask;
  ConsoleCapture console;
  SetMainWindowGone(false);  // as while the program runs
  InstallWindowHooks();
  {
    vekPreferencesDialog d(nullptr, 300);
    d.setWindowModality(Qt::ApplicationModal);
    d.show();
    ASSERT_EQ(&d, QApplication::activeModalWidget());
    ErrorMsg("Bad refresh interval: %d.  Must be 0 or in the range 5-60000.", 4);
    const std::string text = "error: Bad refresh interval: 4.  Must be 0 or in the range 5-60000.";
    EXPECT_TRUE(console.Has(text));
    ASSERT_EQ(1u, ask.boxes.size());
    EXPECT_EQ("Error", ask.boxes[0].caption);
    EXPECT_EQ(text, ask.boxes[0].text);
    d.hide();
  }
  // Without a modal dialog the console alone has it.
  ErrorMsg("plain");
  EXPECT_EQ(1u, ask.boxes.size());
  SetModalCheck(nullptr);
  SetCursorHook(nullptr);
  the_modem = nullptr;
}
}  // namespace
