// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/vek_button.h"

#include "instrument/screen_items.h"

// Carries an item's edit configuration on a push button that starts hidden; Show hands a visible
// button's data to Configure, then applies visible_flag to the widget.
vekButton::vekButton(QWidget* parent, int control) : QPushButton(parent), control(control) {
  setObjectName(QString::number(control));
  hide();
}

void vekButton::Configure(char k, const std::string& p, const std::string& c, const std::string& e, vekStatic* i) {
  visible_flag = true;
  kind = k;
  picture = p;
  command = c;
  extra = e;
  item = i;
}

void vekButton::Show(const ItemButton& button, vekStatic* i) {
  if (button.visible) {
    Configure(button.kind, button.picture, button.command, button.extra, i);
  } else {
    // The previous configuration stays stored; only the flag changes.
    visible_flag = false;
  }
  setVisible(visible_flag);
}
