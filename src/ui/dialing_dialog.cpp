// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialing_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/display_text.h"
#include "base/window_thread.h"
#include "session/dialing.h"
#include "session/line_jobs.h"

// Runs a dial as a job on the serial line's queue and shows its progress in a modal dialog.
// StartDial() opens the dialog and posts the job, whose DialView passes responses and remaining
// time to the dialog on the window thread. The job's result closes the dialog there and then goes
// to the caller's callback. The dialog may go away before the job ends, so the job reaches it
// through a QPointer.
vekDialingDialog* dialing_dialog = nullptr;

vekDialingDialog::vekDialingDialog(QWidget* parent, const std::string& number) : vekDialog(parent, 2800) {
  setWindowTitle("Dialing Status");
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const struct {
    int id;
    const char* label;
    const char* initial;
  } fields[] = {{2801, "Phone Number", "000-000-0000"}, {2802, "Modem Response", "None"}, {2803, "Time Left", "0"}};
  int row = 0;
  for (const auto& f : fields) {
    grid->addWidget(new QLabel(f.label, this), row, 0);
    auto* value = new QLabel(f.initial, this);
    value->setMinimumWidth(220);
    value->setFrameShape(QFrame::StyledPanel);
    // The number must be set before Control() is used below, since that finds the label by it.
    Number(value, f.id);
    grid->addWidget(value, row++, 1);
  }
  top->addLayout(grid);
  top->addWidget(CommandButton("Cancel", 2), 0, Qt::AlignCenter);
  Control<QLabel>(2801)->setText(DisplayText(number));
}

// Escape or the window's close button ends the dialog without passing through Command(), so the
// dial is cancelled here as well. The global is cleared only while it still points here, as a
// later dialog may have taken its place.
vekDialingDialog::~vekDialingDialog() {
  cancel_->Cancel();
  if (dialing_dialog == this) dialing_dialog = nullptr;
}

void vekDialingDialog::Command(int command) {
  // The dial ends on the line's thread and closes the dialog with its result.
  if (command == 2) {
    cancel_->Cancel();
    return;
  }
  vekDialog::Command(command);
}

void vekDialingDialog::ShowResponse(const std::string& text) { Control<QLabel>(2802)->setText(DisplayText(text)); }

void vekDialingDialog::ShowTimeLeft(int seconds) { Control<QLabel>(2803)->setText(QString::number(seconds)); }

namespace {
// The dial on the line's thread, showing its progress in the dialog while that is open.
class DialView : public vekDialing {
 public:
  DialView(vekModem& modem, const std::string& number, uint32_t timeout_s, QPointer<vekDialingDialog> dialog)
      : vekDialing(modem, number, timeout_s), dialog_(std::move(dialog)) {}

 protected:
  void ShowResponse(const std::string& text) override {
    // The pointer is tested inside the posted call, on the window thread where the dialog lives,
    // because the dialog may close after the call was made. The text is captured by value, so the
    // call does not depend on the caller's string.
    RunOnWindowThread([d = dialog_, text] {
      if (d) d->ShowResponse(text);
    });
  }
  void ShowTimeLeft(int seconds) override {
    RunOnWindowThread([d = dialog_, seconds] {
      if (d) d->ShowTimeLeft(seconds);
    });
  }

 private:
  QPointer<vekDialingDialog> dialog_;
};
}  // namespace

void StartDial(QWidget* parent, ExchangeQueue& queue, vekModem& modem, const std::string& number, uint32_t timeout_s,
               std::function<void(int)> done) {
  auto* dialog = new vekDialingDialog(parent, number);
  // Nothing here deletes the dialog later; closing it does.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  dialing_dialog = dialog;
  dialog->show();
  QPointer<vekDialingDialog> view(dialog);
  queue.Post(
      [&modem, number, timeout_s, view, done](const JobContext& job) {
        DialView dial(modem, number, timeout_s, view);
        const int result = RunDial(dial, job);
        RunOnWindowThread([view, done, result] {
          // Closes the dialog before the callback runs. The callback gets the result even when the
          // dialog has already gone.
          if (view) view->done(result);
          if (done) done(result);
        });
      },
      dialog->Cancel());
}
