// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QPointer>

#include "session/inst_session.h"

class LinkLoss;
class QBoxLayout;
class QLabel;
class QWidget;

// An instrument window's view of its line. While the line is lost the window shows
// "disconnected" and asks its instrument nothing; meanwhile the window's once-a-second tick starts
// the attempts to open the line again (the serial line when its device is back, a TCP/IP or logger
// connection with growing pauses), and the window resumes once the line is back. What the window
// shows from before is greyed meanwhile, with the time of the last reading.
class LineWatch {
 public:
  using Post = std::function<void(InstSession::Job, std::function<void()>)>;
  // `network` names the peer of a TCP/IP or logger link; empty for the serial line.
  LineWatch(QWidget* window, std::string network, Post post);
  ~LineWatch();

  // The one-second tick: whether the window may talk to its instrument now. `resumed` is set on
  // the first tick after the line came back.
  bool Tick(bool* resumed);
  // A refresh or keep-alive failed: whether that is the line being lost, so that the window
  // stays and waits for it instead of closing. A network connection is then taken as lost.
  bool Failed();
  bool Away() const;
  bool Shown() const;  // "disconnected" is on show

  // The badge and the age of the last reading go beside the title in `heading`; `shaded` are
  // greyed while what they show is old (the display, the values).
  void Attach(QBoxLayout* heading, std::vector<QWidget*> shaded);
  // A reading came: the values are current again.
  void Read();
  // No reading for longer than the refresh should take: the values are greyed though the line is
  // there.
  void SetStale(bool stale);
  bool Greyed() const { return greyed_; }
  // The time of the last successful reading ("12:04:31"), or "never".
  std::string LastRead() const;
  // For the status bar: "connected, last exchange 12:04:31" or "disconnected, ...".
  std::string StateText() const;
  const QDateTime& LastReadTime() const { return last_read_; }

 private:
  void Show(bool away);
  void Shade(bool grey);
  LinkLoss& Loss() const;

  QWidget* window_;
  std::string network_;
  Post post_;
  std::shared_ptr<LinkLoss> own_loss_;  // a network link's: this instrument's own connection
  QLabel* banner_ = nullptr;
  QLabel* age_ = nullptr;
  std::vector<QPointer<QWidget>> shaded_;
  QDateTime last_read_;
  bool shown_ = false;
  bool stale_ = false;
  bool greyed_ = false;
};
