// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ui/dialog.h"

class QLabel;

// Help|About: the version information, and a right click that switches debug messages.
class vekAboutDlg : public vekDialog {
  Q_OBJECT
 public:
  explicit vekAboutDlg(QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};
