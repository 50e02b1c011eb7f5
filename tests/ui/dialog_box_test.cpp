// SPDX-License-Identifier: GPL-3.0-or-later
// The choice among an item's values: its resource, its buttons, its answer and its place.
#include "ui/dialog_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "settings/preferences.h"
#include "test_support.h"

namespace {
// The number in each text is its index, so "Code 5" is choice 5. The checks below depend on this:
// the radio button for index i has id 701 + i, which makes 706 "Code 5".
std::vector<std::string> Choices(int n) {
  std::vector<std::string> c;
  for (int i = 0; i < n; i++) c.push_back("Code " + std::to_string(i));
  return c;
}

class DialogBox : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  ScriptedQuestions questions;
};
}  // namespace

TEST_F(DialogBox, OneRadioButtonPerChoiceAndThePreselectedOneChecked) {
  // Index 3 is preselected, so 701 + 3 = 704 is the one checked. The object name is 1100 plus the
  // number of buttons: "1107" for seven, "1120" for twenty below.
  vekDialogBox d(nullptr, Choices(7), 3, ChoicePlace{});
  d.show();
  EXPECT_EQ(d.objectName(), "1107");
  for (int id = 701; id <= 707; id++) {
    auto* radio = d.Control<QRadioButton>(id);
    ASSERT_NE(radio, nullptr) << id;
    EXPECT_EQ(radio->text(), QString("Code %1").arg(id - 701));
    EXPECT_EQ(radio->isChecked(), id == 704) << id;
  }
  EXPECT_EQ(d.Control<QRadioButton>(708), nullptr);
  ASSERT_NE(d.Control<QPushButton>(1), nullptr);
  ASSERT_NE(d.Control<QPushButton>(2), nullptr);

  d.Control<QRadioButton>(706)->setChecked(true);
  d.Control<QPushButton>(1)->click();
  // The result is the id of the button pressed: 1 takes the selection, 2 drops it.
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(d.Chosen(), 5);
}

TEST_F(DialogBox, TwentyChoicesInFourColumnsAndCancelChangesNothing) {
  // Of 25 choices only the first 20 get a button. Index 19 is the last that can be shown, as 720.
  vekDialogBox d(nullptr, Choices(25), 19, ChoicePlace{});
  d.show();
  EXPECT_EQ(d.objectName(), "1120");
  EXPECT_EQ(d.ButtonCount(), 20);
  EXPECT_NE(d.Control<QRadioButton>(720), nullptr);
  EXPECT_EQ(d.Control<QRadioButton>(721), nullptr);
  // Columns of five: 706 stands right of 701, 702 below it.
  EXPECT_GT(d.Control<QRadioButton>(706)->x(), d.Control<QRadioButton>(701)->x());
  EXPECT_GT(d.Control<QRadioButton>(702)->y(), d.Control<QRadioButton>(701)->y());
  d.Control<QRadioButton>(701)->setChecked(true);
  d.Control<QPushButton>(2)->click();
  EXPECT_EQ(d.result(), 2);
  // The click on 701 changed only the radio button; after button 2 the answer is still the index
  // passed in.
  EXPECT_EQ(d.Chosen(), 19);
}

TEST_F(DialogBox, OpensAtTheItemOrAboveItNearTheBottom) {
  QWidget window;
  window.setGeometry(100, 100, 600, 400);
  window.show();
  {
    vekDialogBox d(&window, Choices(3), 0, ChoicePlace{150, 160, 140});
    d.show();
    EXPECT_EQ(d.frameGeometry().topLeft(), QPoint(150, 160));
  }
  {
    // An item 20 pixels above the window's bottom (500): the dialog would reach below it.
    vekDialogBox d(&window, Choices(3), 0, ChoicePlace{150, 480, 460});
    d.show();
    EXPECT_EQ(d.frameGeometry().x(), 150);
    // The third number of the place is where the bottom edge goes when the dialog opens upwards,
    // so its top is 460 less its own height.
    EXPECT_EQ(d.frameGeometry().y() + d.frameGeometry().height(), 460);
  }
}

TEST_F(DialogBox, TheQuestionAnswersTheChosenIndex) {
  int chosen = 1;
  // The modal call below blocks until the dialog closes, so the clicks must be queued first; the
  // zero timer fires inside the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<vekDialogBox*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Control<QRadioButton>(702)->isChecked());
    d->Control<QRadioButton>(703)->setChecked(true);
    d->Control<QPushButton>(1)->click();
  });
  // The index goes in as the preselection and comes out as the answer: 1 checks 702, and picking
  // 703 returns 2.
  EXPECT_TRUE(ChooseWithDialogBox(nullptr, Choices(4), chosen, ChoicePlace{}));
  EXPECT_EQ(chosen, 2);
  QTimer::singleShot(0, [] { qobject_cast<vekDialogBox*>(QApplication::activeModalWidget())->Control<QPushButton>(2)->click(); });
  EXPECT_FALSE(ChooseWithDialogBox(nullptr, Choices(4), chosen, ChoicePlace{}));
  EXPECT_EQ(chosen, 2);
}
