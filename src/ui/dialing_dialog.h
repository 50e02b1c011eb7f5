#pragma once
#include "links/dialing.h"
#include "ui/dialog.h"

class QLabel;
class QSocketNotifier;
class QTimer;

// Dialing Status (2800): dials, shows the modem's answers and the time left, and ends with
// 6 (connected), 7 (not connected) or 2 (cancelled). Its turns come from a timer and from the
// modem line's input, so it sleeps while nothing happens.
class vekDialingDialog : public vekDialog, public vekDialing {
  Q_OBJECT
 public:
  vekDialingDialog(QWidget* parent, vekModem& modem, const std::string& number, uint32_t timeout_s);
  ~vekDialingDialog() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void Command(int command) override;
  void ShowResponse(const std::string& text) override;
  void ShowTimeLeft(int seconds) override;
  void End(int code) override;

 private:
  void Turn();
  void ScheduleTurn();
  QTimer* timer_;
  QSocketNotifier* notifier_ = nullptr;
  bool opened_ = false;
};

// The running Dialing Status dialog, or null.
extern vekDialingDialog* dialing_dialog;
