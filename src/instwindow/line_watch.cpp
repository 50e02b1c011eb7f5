// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/line_watch.h"

#include <QEvent>
#include <atomic>
#include <QLabel>
#include <QWidget>

#include "base/colours.h"
#include "base/messages.h"
#include "links/link_loss.h"
#include "links/port.h"
#include "session/line_return.h"

namespace {
// An attempt whose job never runs (its window closed first) must not keep the others waiting.
struct Attempt {
  explicit Attempt(std::shared_ptr<LinkLoss> loss) : loss(std::move(loss)) {}
  ~Attempt() {
    if (!ran) loss->EndAttempt(false);
  }
  std::shared_ptr<LinkLoss> loss;
  std::atomic<bool> ran = false;
};
}  // namespace

LineWatch::LineWatch(QWidget* window, std::string network, Post post)
    : window_(window), network_(std::move(network)), post_(std::move(post)) {
  if (!network_.empty()) own_loss_ = std::make_shared<LinkLoss>();
  banner_ = new QLabel("disconnected", window_);
  banner_->setObjectName("disconnected");
  banner_->setAutoFillBackground(true);
  banner_->setMargin(3);
  // The alarm colours of the program: readable on any colour scheme.
  QPalette p = banner_->palette();
  p.setColor(QPalette::Window, QColor(Red.r, Red.g, Red.b));
  p.setColor(QPalette::WindowText, QColor(White.r, White.g, White.b));
  banner_->setPalette(p);
  QFont f = banner_->font();
  f.setBold(true);
  banner_->setFont(f);
  banner_->hide();
}

LineWatch::~LineWatch() = default;

LinkLoss& LineWatch::Loss() const { return own_loss_ ? *own_loss_ : SerialLineLoss(); }

bool LineWatch::Away() const { return Loss().Lost(); }
bool LineWatch::Shown() const { return shown_; }

void LineWatch::Show(bool away) {
  if (away == shown_) return;
  shown_ = away;
  if (away) {
    banner_->adjustSize();
    banner_->move(0, 0);
    banner_->raise();
    banner_->show();
  } else {
    banner_->hide();
  }
}

bool LineWatch::Tick(bool* resumed) {
  LinkLoss& loss = Loss();
  if (!loss.Lost()) {
    if (shown_ && resumed) *resumed = true;
    Show(false);
    return true;
  }
  Show(true);
  // The device must be there before it is worth a job; a network peer is simply tried.
  if (!own_loss_ && !SerialDevicePresent(loss.What().c_str())) return false;
  if (!loss.ClaimAttempt()) return false;
  // The serial line's loss lives as long as the program: a shared pointer that owns nothing.
  auto attempt = std::make_shared<Attempt>(own_loss_ ? own_loss_ : std::shared_ptr<LinkLoss>(&loss, [](LinkLoss*) {}));
  const bool network = own_loss_ != nullptr;
  post_(
      [attempt, network](vekInst& inst, const JobContext&) {
        attempt->ran = true;
        if (network)
          ReconnectNetworkLink(inst, *attempt->loss);
        else if (the_port)
          ReopenSerialLine(*the_port, *attempt->loss);
        else
          attempt->loss->EndAttempt(false);
      },
      nullptr);
  return false;
}

bool LineWatch::Failed() {
  if (own_loss_) {
    if (own_loss_->MarkLost(network_))
      ErrorMsg("TCPIP error - the connection to %s is lost; it is tried again.", network_.c_str());
  } else if (!SerialLineLoss().Lost()) {
    return false;  // the line is there: the instrument itself failed
  }
  Show(true);
  return true;
}
