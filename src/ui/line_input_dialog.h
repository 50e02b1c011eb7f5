// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>
#include <string>

#include "ui/dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// A one-line input whose text is checked as it is typed: beneath the field it says what is
// allowed, and OK stays greyed until the text is acceptable. Edit 101, the reason 102, OK (1),
// Cancel (2).
class vekLineInputDialog : public vekDialog {
  Q_OBJECT
 public:
  using Check = std::function<std::string(const std::string&)>;
  vekLineInputDialog(QWidget* parent, const QString& caption, const QString& prompt, const QString& value,
                     Check check);
  QString Text() const;

 protected:
  bool CanClose() override;

 private:
  void Recheck();
  Check check_;
  QLineEdit* edit_;
  QLabel* reason_;
  QPushButton* ok_;
};
