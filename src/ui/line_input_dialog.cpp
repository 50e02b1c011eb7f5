// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/line_input_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/display_text.h"

// Asks for one line of text and lets it be accepted only when the caller's check finds nothing
// wrong with it. Each change of the text runs the check through Recheck, which sets the hint and
// the OK button together. CanClose runs it once more and goes by that button's state, putting the
// cursor back in the field when it refuses.
vekLineInputDialog::vekLineInputDialog(QWidget* parent, const QString& caption, const QString& prompt,
                                       const QString& value, Check check)
    : vekDialog(parent, 100), check_(std::move(check)) {
  setWindowTitle(caption);
  auto* top = new QVBoxLayout(this);
  auto* label = new QLabel(prompt, this);
  label->setWordWrap(true);
  top->addWidget(label);
  edit_ = new QLineEdit(value, this);
  Number(edit_, 101);
  edit_->selectAll();
  label->setBuddy(edit_);
  top->addWidget(edit_);
  reason_ = new QLabel(this);
  Number(reason_, 102);
  reason_->setWordWrap(true);
  // Reads as a hint, not as an alarm: the user is still typing.
  QPalette hint = reason_->palette();
  hint.setColor(QPalette::WindowText, QColor(0xa0, 0x30, 0x00));
  reason_->setPalette(hint);
  top->addWidget(reason_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = CommandButton("OK", 1);
  buttons->addWidget(ok_);
  buttons->addWidget(CommandButton("Cancel", 2));
  top->addLayout(buttons);
  connect(edit_, &QLineEdit::textChanged, this, [this] { Recheck(); });
  // The starting value was set before the signal was connected, so it needs a check of its own
  // here, once reason_ and ok_ exist.
  Recheck();
  setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);
}

QString vekLineInputDialog::Text() const { return edit_->text(); }

void vekLineInputDialog::Recheck() {
  // An empty answer means acceptable, and without a check every text is.
  const std::string why = check_ ? check_(BytesFromDisplay(edit_->text())) : std::string();
  reason_->setText(DisplayText(why));
  reason_->setVisible(!why.empty());
  ok_->setEnabled(why.empty());
}

bool vekLineInputDialog::CanClose() {
  Recheck();
  if (ok_->isEnabled()) return true;
  edit_->setFocus();
  return false;
}
