// SPDX-License-Identifier: GPL-3.0-or-later
// A running transfer's progress dialog, its cancel, and the close question it causes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <thread>

#include "app/main_frame.h"
#include "app/transfer_watch.h"
#include "base/window_thread.h"
#include "test_support.h"

namespace {

// Finds the progress dialog among Qt's top-level widgets, or gives null when there is none. It
// returns the first match, so a test should have only one such dialog at a time.
QProgressDialog* Dialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w)) return d;
  return nullptr;
}

TEST(TransferWatch, ProgressFromTheLinkThreadShowsAndCancelStopsTheTransfer) {
  ResetGlobals();
  ScriptedQuestions ask;
  auto watch = TransferWatch::Start(nullptr, "Update Firmware");
  EXPECT_EQ(TransferWatch::Running(), 1);
  TransferProgress progress = watch->Progress();
  // Widgets may be touched only on the window thread, so a report from the link thread shows up
  // later. The join proves only that the report was made, and the test then waits for the dialog.
  std::thread link([&] { progress(3, 10, ""); });
  link.join();
  ASSERT_TRUE(WaitUntil([] { return Dialog() && Dialog()->isVisible(); }, 5000));
  QProgressDialog* d = Dialog();
  EXPECT_EQ(d->maximum(), 10);
  EXPECT_EQ(d->value(), 3);
  EXPECT_EQ(d->labelText(), "Block 3 of 10");
  // A status text of the transfer replaces the block count.
  progress(4, 10, "Waiting for the instrument");
  ASSERT_TRUE(WaitUntil([d] { return d->labelText() == "Waiting for the instrument"; }, 5000));

  QPushButton* cancel = d->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  // The click only raises the flag that Cancel() reports. The transfer still counts as running
  // until Finished is called.
  cancel->click();
  EXPECT_TRUE(watch->Cancel());
  watch->Finished();
  ASSERT_TRUE(WaitUntil([] { return TransferWatch::Running() == 0; }, 5000));
  // The dialog may be hidden or already deleted, so it is looked up again here and `d` is no
  // longer used.
  ASSERT_TRUE(WaitUntil([] { return !Dialog() || !Dialog()->isVisible(); }, 5000));
}

TEST(TransferWatch, ClosingTheProgramWhileATransferRunsAsksFirst) {
  ResetGlobals();
  ScriptedQuestions ask;
  vekMainFrame frame(true);
  frame.show();
  auto watch = TransferWatch::Start(&frame, "Restore Config");
  // No to the question keeps the program open: close() gives false and the frame stays visible.
  ask.box_answers.push_back(IDNO);
  EXPECT_FALSE(frame.close());
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].caption, "Work Still Running");
  EXPECT_NE(ask.boxes[0].text.find("Restore Config"), std::string::npos) << ask.boxes[0].text;
  EXPECT_TRUE(frame.isVisible());
  // A transfer that ended asks nothing.
  watch->Finished();
  ASSERT_TRUE(WaitUntil([] { return TransferWatch::Running() == 0; }, 5000));
  EXPECT_TRUE(frame.close());
  // Still the one box from the first attempt.
  EXPECT_EQ(ask.boxes.size(), 1u);
}

}  // namespace
