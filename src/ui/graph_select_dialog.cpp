// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_select_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/display_text.h"
#include "base/messages.h"

namespace {
// Shows one check box per flag and moves the states between the boxes and the caller's flags. The
// constructor numbers the boxes from 2501, and TransferData finds them again by those numbers,
// filling them on the first show and reading them back on command 1. The flags are a view of the
// caller's storage, which must outlive the dialog.
int Columns(int n) { return std::clamp(n, 1, vekGraphSelectDialog::kMaxColumns); }
}  // namespace

vekGraphSelectDialog::vekGraphSelectDialog(QWidget* parent, int n, const std::vector<std::string>& names,
                                           std::span<uint8_t> selections)
    : vekDialog(parent, 2400 + Columns(n)), n_(Columns(n)), selections_(selections) {
  DebugMsg("vekGraphSelectDialog::vekGraphSelectDialog()");
  // Every later loop indexes selections_ up to n_, so a short span means fewer boxes and an empty
  // one none.
  n_ = std::min<int>(n_, static_cast<int>(selections_.size()));
  setWindowTitle("Graph Selection");
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("Select the data you wish graphed.", this));
  // Columns of eight boxes, read down then across.
  auto* grid = new QGridLayout;
  for (int i = 0; i < n_; ++i) {
    auto* box = new QCheckBox(i < static_cast<int>(names.size()) ? DisplayText(names[i]) : QString(), this);
    Number(box, 2501 + i);
    box->setChecked(selections_[i] != 0);
    // Box 10 lands in row 2 of the second column.
    grid->addWidget(box, i % 8, i / 8);
  }
  top->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CommandButton("OK", 1));
  buttons->addWidget(CommandButton("Cancel", 2));
  buttons->addWidget(CommandButton("Help", 9));
  top->addLayout(buttons);
}

void vekGraphSelectDialog::showEvent(QShowEvent* e) {
  // A dialog can be shown again after being hidden; reloading then would discard ticks not yet
  // confirmed.
  if (!opened_) {
    opened_ = true;
    SetupWindow();
  }
  vekDialog::showEvent(e);
}

void vekGraphSelectDialog::SetupWindow() {
  DebugMsg("vekGraphSelectDialog::SetupWindow()");
  TransferData(false);
}

void vekGraphSelectDialog::TransferData(bool to_flags) {
  DebugMsg("vekGraphSelectDialog::TransferData()");
  for (int i = 0; i < n_; ++i) {
    QCheckBox* box = Control<QCheckBox>(2501 + i);
    if (to_flags) selections_[i] = box->isChecked() ? 1 : 0;
    else box->setChecked(selections_[i] != 0);
  }
}

void vekGraphSelectDialog::Command(int command) {
  // The flags are written first, so they are up to date when the base class acts on the command.
  if (command == 1) TransferData(true);
  vekDialog::Command(command);
}
