// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "ui/help.h"
#include "ui/title_fit.h"

// Gives dialogs their common handling of buttons, closing and placement. A click arrives as a
// number in Command(), which ends the dialog with that number or opens the help. OK, Yes and No
// must pass CanClose(), while Cancel closes without asking.
vekDialog::vekDialog(QWidget* parent, int resource_id) : QDialog(parent), resource_id_(resource_id) {
  setObjectName(QString::number(resource_id));
}

void vekDialog::Number(QWidget* w, int id) { w->setObjectName(QString::number(id)); }

int vekDialog::Execute() { return exec(); }

void vekDialog::CentreOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  const QSize size = frameGeometry().size();
  move(s.width() / 2 - size.width() / 2, s.height() / 2 - size.height() / 2);
}

void vekDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FitTitle(this);
  // The width is settled before centring, which works from the frame's size.
  if (width() < minimumWidth()) resize(minimumWidth(), height());
  if (centre_ && !centred_) {
    centred_ = true;
    CentreOnScreen();
  }
}

QPushButton* vekDialog::CommandButton(const QString& text, int command) {
  auto* b = new QPushButton(text, this);
  Number(b, command);
  // Qt makes buttons in a dialog auto-default, so Enter would press the focused one; here only OK
  // keeps that.
  b->setAutoDefault(command == 1);
  b->setDefault(command == 1);
  connect(b, &QPushButton::clicked, this, [this, command] { Command(command); });
  return b;
}

void vekDialog::CloseWith(int command) {
  if (command == 2 || CanClose()) done(command);
}

void vekDialog::Command(int command) {
  switch (command) {
    case 1:
    case 6:
    case 7: CloseWith(command); break;
    case 2: done(2); break;
    case 9: OpenHelp(HelpSectionOf(resource_id_)); break;
    default: break;
  }
}

// Escape thus ends with 2 like Cancel, not with QDialog's own 0.
void vekDialog::reject() { done(2); }
