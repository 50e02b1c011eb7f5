// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <string>

#include "session/exchange_queue.h"
#include "ui/dialog.h"

class vekModem;

// Dialing Status (2800): shows the number, the modem's answers and the time left while the dial
// runs as a job on the serial line; Cancel asks the job to end the dial.
class vekDialingDialog : public vekDialog {
  Q_OBJECT
 public:
  vekDialingDialog(QWidget* parent, const std::string& number);
  ~vekDialingDialog() override;

  void ShowResponse(const std::string& text);
  void ShowTimeLeft(int seconds);
  // The dial's job group: cancelled by the Cancel button.
  const CancelGroup& Cancel() const { return cancel_; }

 protected:
  void Command(int command) override;

 private:
  CancelGroup cancel_ = NewCancelGroup();
};

// The running Dialing Status dialog, or null.
extern vekDialingDialog* dialing_dialog;

// Shows the Dialing Status dialog and dials on the serial line's queue; `done` receives 6
// (connected), 7 (not connected) or 2 (cancelled) on the window thread.
void StartDial(QWidget* parent, ExchangeQueue& queue, vekModem& modem, const std::string& number, uint32_t timeout_s,
               std::function<void(int)> done);
