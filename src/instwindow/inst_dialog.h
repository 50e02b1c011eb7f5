#pragma once
#include <QWidget>

// The instrument window hosted by an MDI child. The frame's timer and commands reach it through
// these operations; the window itself comes with the instrument windows.
class vekInstDialog : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  ~vekInstDialog() override = default;
  virtual void EvTimer() {}
  virtual bool CanClose() { return true; }
  virtual bool InstLogOpen() const { return false; }
  virtual void CloseLinks() {}
};
