// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/display_text.h"
#include "app/icons.h"
#include "base/messages.h"
#include "base/product.h"
#include "settings/preferences.h"

// Builds a sunken panel of icon, maker name and three text labels above an OK button, then fills
// the labels from ProjectRCVersion. A lookup that fails leaves its label as first made. Pressing
// the right mouse button on the dialog flips the debug flag in the shared prefs and reports the
// new value.
vekAboutDlg::vekAboutDlg(QWidget* parent) : vekDialog(parent, 22000) {
  setWindowTitle("About Tavox");
  QFont f("VEKSans");
  f.setPointSize(11);
  setFont(f);
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Sunken);
  auto* inner = new QVBoxLayout(frame);
  auto* icon = new QLabel(frame);
  icon->setPixmap(ResourceIcon(800).pixmap(48, 48));
  icon->setAlignment(Qt::AlignCenter);
  auto* maker = new QLabel("Quillon", frame);
  maker->setAlignment(Qt::AlignCenter);
  QFont big = f;
  big.setPointSize(16);
  big.setBold(true);
  maker->setFont(big);
  auto* version = new QLabel("Version", frame);
  auto* copyright = new QLabel(frame);
  auto* special = new QLabel(frame);
  Number(version, 22001);
  Number(copyright, 22002);
  Number(special, 22003);
  version->setAlignment(Qt::AlignCenter);
  copyright->setAlignment(Qt::AlignCenter);
  special->setAlignment(Qt::AlignRight);
  for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(maker), static_cast<QWidget*>(version),
                     static_cast<QWidget*>(copyright), static_cast<QWidget*>(special)})
    inner->addWidget(w);
  layout->addWidget(frame);
  auto* ok = CommandButton("OK", 1);
  layout->addWidget(ok, 0, Qt::AlignCenter);

  ProjectRCVersion info;
  std::string name, ver, text;
  if (info.ProductName(name) && info.ProductVersion(ver)) {
    char buf[512];
    // The label still holds "Version" here and supplies the middle word, so it must be read before
    // setText replaces it: name "X" and version "1.2" give "X Version 1.2". Text past 511 bytes is
    // cut.
    snprintf(buf, sizeof buf, "%s %s %s", name.c_str(), version->text().left(127).toStdString().c_str(), ver.c_str());
    version->setText(DisplayText(buf));
  }
  if (info.LegalCopyright(text)) copyright->setText(DisplayText(text));
  if (info.SpecialBuild(text)) special->setText(DisplayText(text));
  setMinimumWidth(340);
}

void vekAboutDlg::mousePressEvent(QMouseEvent* e) {
  // The base class sees every press first, whichever button it was.
  vekDialog::mousePressEvent(e);
  if (e->button() != Qt::RightButton) return;
  // Negation leaves 0 or 1, so a flag of 2 becomes 0.
  prefs.debug_flag = !prefs.debug_flag;
  InfoMsg("Debug Flag set to %d.", prefs.debug_flag);
}
