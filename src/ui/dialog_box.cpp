// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_box.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/display_text.h"
#include "base/messages.h"

namespace {
// Offers a list of texts as radio buttons and returns the index of the chosen one.
// ChooseWithDialogBox() runs the dialog; its first showing checks the preselected button and
// places the window. On OK, Command() stores the checked index before the base class closes the
// dialog, so Chosen() can be read afterwards.
constexpr int kRowsPerColumn = 5;
}

// The count is held within 1 to 20: three texts give resource 1103, and an empty list gives 1101
// with one button without a label.
vekDialogBox::vekDialogBox(QWidget* parent, const std::vector<std::string>& texts, int chosen, const ChoicePlace& place)
    : vekDialog(parent, 1100 + std::clamp(static_cast<int>(texts.size()), 1, kMaxButtons)),
      n_(std::clamp(static_cast<int>(texts.size()), 1, kMaxButtons)),
      chosen_(chosen),
      place_(place),
      group_(new QButtonGroup(this)) {
  // Keeps the base class from centring the dialog on showing; Place() decides instead.
  centre_ = false;
  setWindowTitle(place.what.empty() ? QString("Select Value") : "Select Value: " + DisplayText(place.what));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int i = 0; i < n_; i++) {
    auto* radio = new QRadioButton(i < static_cast<int>(texts.size()) ? DisplayText(texts[i]) : QString(), this);
    Number(radio, kFirstButton + i);
    group_->addButton(radio, i);
    // Fills column by column: index 7 goes to row 2 of column 1.
    grid->addWidget(radio, i % kRowsPerColumn, i / kRowsPerColumn);
  }
  top->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CommandButton("OK", 1));
  buttons->addWidget(CommandButton("Cancel", 2));
  buttons->addStretch();
  top->addLayout(buttons);
}

void vekDialogBox::showEvent(QShowEvent* e) {
  vekDialog::showEvent(e);
  if (placed_) return;
  placed_ = true;
  DebugMsg("checked:   %d", chosen_);
  DebugMsg("n_buttons: %d", n_);
  // An index without a button checks nothing, and OK then yields 0.
  if (QAbstractButton* b = group_->button(chosen_)) b->setChecked(true);
  Place();
}

void vekDialogBox::Place() {
  // A negative x means that no place was given.
  if (place_.x < 0) {
    CentreOnScreen();
    return;
  }
  adjustSize();
  const int height = frameGeometry().height();
  int bottom = place_.bottom;
  // Without a given bottom, the parent window's lower edge counts, in screen coordinates. With no
  // parent either, bottom stays negative and the dialog is not moved above the item.
  if (bottom < 0 && parentWidget()) {
    QWidget* window = parentWidget()->window();
    bottom = window->mapToGlobal(QPoint(0, window->height())).y();
  }
  int y = place_.y;
  // With y 500, height 200, bottom 650 and above_y 480, the dialog would end at 700, so it opens
  // at 280 and ends at the item's top.
  if (bottom >= 0 && y + height > bottom && place_.above_y >= 0) y = place_.above_y - height;
  move(place_.x, y);
}

void vekDialogBox::Command(int command) {
  if (command == 1) {
    chosen_ = 0;
    for (int i = 0; i < n_; i++) {
      if (group_->button(i)->isChecked()) {
        chosen_ = i;
        break;
      }
    }
  }
  vekDialog::Command(command);
}

bool ChooseWithDialogBox(QWidget* parent, const std::vector<std::string>& texts, int& chosen,
                         const ChoicePlace& place) {
  vekDialogBox box(parent, texts, chosen, place);
  // On any other result the caller's index stays as it was.
  if (box.Execute() != 1) return false;
  chosen = box.Chosen();
  return true;
}
