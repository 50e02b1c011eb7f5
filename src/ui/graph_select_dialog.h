// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/dialog.h"

// Graph Selection (2401-2416): one check box (2501 …) per record column; OK writes each box
// into the caller's flag (1 checked, 0 not), Cancel leaves the flags alone.
class vekGraphSelectDialog : public vekDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxColumns = 16;
  // n is taken as 1-16; names and selections hold at least n entries.
  vekGraphSelectDialog(QWidget* parent, int n, const std::vector<std::string>& names, std::span<uint8_t> selections);

 protected:
  void showEvent(QShowEvent* e) override;
  void Command(int command) override;

 private:
  void SetupWindow();
  void TransferData(bool to_flags);
  int n_;
  std::span<uint8_t> selections_;
  bool opened_ = false;
};
