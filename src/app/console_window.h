// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAbstractScrollArea>

#include "base/console_store.h"

class vekMDIChild;

// The console: an MDI child that shows the last 128 message lines, each in its colour.
class vekConsole : public QAbstractScrollArea, public ConsoleView {
  Q_OBJECT
 public:
  explicit vekConsole(vekMDIChild* frame);
  ~vekConsole() override;

  ConsoleStore& Store() { return store_; }
  int FrameIcon() const { return icon_; }

  bool CanClose();
  void EvClose();
  void CmCancel();

  // ConsoleView
  bool IsMinimised() const override;
  void SetFrameIcon(int icon) override;
  void ShowNewest() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  // A new colour scheme repaints the lines on its background.
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void UpdateScrollRanges();
  int VisibleLines() const;
  vekMDIChild* frame_;
  ConsoleStore store_;
  int icon_ = 812;
  int line_height_;
  int char_width_;
};
