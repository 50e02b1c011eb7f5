// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/line_watch.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsColorizeEffect>
#include <QLabel>
#include <QWidget>
#include <atomic>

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
  age_ = new QLabel(window_);
  age_->setObjectName("lastRead");
  age_->hide();
  // The window opens with what identification has just read.
  last_read_ = QDateTime::currentDateTime();
}

void LineWatch::Attach(QBoxLayout* heading, std::vector<QWidget*> shaded) {
  // Beside the title, never over the maker's name or the model.
  heading->addWidget(banner_, 0);
  heading->addWidget(age_, 0);
  for (QWidget* w : shaded)
    if (w) shaded_.emplace_back(w);
}

void LineWatch::Read() {
  last_read_ = QDateTime::currentDateTime();
  SetStale(false);
}

std::string LineWatch::LastRead() const {
  return last_read_.isValid() ? last_read_.toString("HH:mm:ss").toStdString() : std::string("never");
}

std::string LineWatch::StateText() const {
  return std::string(Away() ? "disconnected" : stale_ ? "no answer" : "connected") + ", last exchange " + LastRead();
}

void LineWatch::SetStale(bool stale) {
  stale_ = stale;
  Shade(shown_ || stale_);
}

void LineWatch::Shade(bool grey) {
  if (grey) age_->setText(QString("last read %1").arg(QString::fromStdString(LastRead())));
  age_->setVisible(grey);
  if (grey == greyed_) return;
  greyed_ = grey;
  for (const QPointer<QWidget>& w : shaded_) {
    if (!w) continue;
    if (grey) {
      auto* effect = new QGraphicsColorizeEffect(w);
      effect->setColor(QColor(Grey.r, Grey.g, Grey.b));
      effect->setStrength(0.85);
      w->setGraphicsEffect(effect);  // the widget owns it and drops it when replaced
    } else {
      w->setGraphicsEffect(nullptr);
    }
  }
}

LineWatch::~LineWatch() = default;

LinkLoss& LineWatch::Loss() const { return own_loss_ ? *own_loss_ : SerialLineLoss(); }

bool LineWatch::Away() const { return Loss().Lost(); }
bool LineWatch::Shown() const { return shown_; }

void LineWatch::Show(bool away) {
  if (away == shown_) return;
  shown_ = away;
  banner_->setVisible(away);
  Shade(shown_ || stale_);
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
