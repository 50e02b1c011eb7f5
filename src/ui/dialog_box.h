// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "base/user_questions.h"
#include "ui/dialog.h"

class QButtonGroup;

// The choice among an item's values: resource 1100 + n for n = 1 ... 20 radio buttons 701 ...
// 700 + n (in columns of five), OK (1) and Cancel (2). It opens at its place near the item and
// above the item when it would reach below the bottom of its parent window.
class vekDialogBox : public vekDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxButtons = 20;
  static constexpr int kFirstButton = 701;

  // `texts`: 1 to 20 choices (more are not shown); `chosen`: the preselected index.
  vekDialogBox(QWidget* parent, const std::vector<std::string>& texts, int chosen, const ChoicePlace& place);

  // After OK: the first checked button counted from 0 (0 when none is).
  int Chosen() const { return chosen_; }
  int ButtonCount() const { return n_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void Command(int command) override;

 private:
  void Place();

  int n_;
  int chosen_;
  ChoicePlace place_;
  QButtonGroup* group_;
  bool placed_ = false;
};

// Shows the choice modally → true on OK with `chosen` set.
bool ChooseWithDialogBox(QWidget* parent, const std::vector<std::string>& texts, int& chosen,
                         const ChoicePlace& place);
