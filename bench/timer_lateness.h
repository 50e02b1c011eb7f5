// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <vector>

// A 10 ms timer on the window thread from construction to Stop(): how late each tick came, the
// measure of a window thread that must never wait.
class TickLateness {
 public:
  TickLateness() {
    clock_.start();
    last_ = clock_.nsecsElapsed();
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      late_.push_back(std::max(0.0, (now - last_) / 1e6 - 10.0));
      last_ = now;
    });
    tick_.start(10);
  }
  TickLateness(const TickLateness&) = delete;
  TickLateness& operator=(const TickLateness&) = delete;

  // The ticks' lateness in milliseconds, sorted.
  std::vector<double> Stop() {
    tick_.stop();
    std::sort(late_.begin(), late_.end());
    return late_;
  }

 private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
  QTimer tick_;
  std::vector<double> late_;
};
