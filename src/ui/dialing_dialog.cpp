#include "ui/dialing_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include "app/display_text.h"

vekDialingDialog* dialing_dialog = nullptr;

vekDialingDialog::vekDialingDialog(QWidget* parent, vekModem& modem, const std::string& number, uint32_t timeout_s)
    : vekDialog(parent, 2800), vekDialing(modem, number, timeout_s), timer_(new QTimer(this)) {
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
    Number(value, f.id);
    grid->addWidget(value, row++, 1);
  }
  top->addLayout(grid);
  top->addWidget(CommandButton("Cancel", 2), 0, Qt::AlignCenter);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &vekDialingDialog::Turn);
}

vekDialingDialog::~vekDialingDialog() {
  if (dialing_dialog == this) dialing_dialog = nullptr;
}

void vekDialingDialog::showEvent(QShowEvent* e) {
  vekDialog::showEvent(e);
  if (opened_) return;
  opened_ = true;
  Control<QLabel>(2801)->setText(DisplayText(number));
  Open();
  ScheduleTurn();
}

void vekDialingDialog::ScheduleTurn() {
  const int wait = NextTurnMs();
  if (wait < 0) return;
  if (!notifier_) {
    if (int fd = WakeFd(); fd >= 0 && started) {
      notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
      connect(notifier_, &QSocketNotifier::activated, this, &vekDialingDialog::Turn);
    }
  }
  timer_->start(wait);
}

void vekDialingDialog::Turn() {
  timer_->stop();
  if (IdleAction()) ScheduleTurn();
}

void vekDialingDialog::Command(int command) {
  if (command == 2) {
    Cancel();
    return;
  }
  vekDialog::Command(command);
}

void vekDialingDialog::ShowResponse(const std::string& text) { Control<QLabel>(2802)->setText(DisplayText(text)); }

void vekDialingDialog::ShowTimeLeft(int seconds) { Control<QLabel>(2803)->setText(QString::number(seconds)); }

void vekDialingDialog::End(int code) {
  timer_->stop();
  if (notifier_) notifier_->setEnabled(false);
  done(code);
}
