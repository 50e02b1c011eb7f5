// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "session/inst_session.h"

class LinkLoss;
class QLabel;
class QWidget;

// An instrument window's view of its line. While the line is lost the window shows
// "disconnected" and asks its instrument nothing; meanwhile the window's once-a-second tick starts
// the attempts to open the line again (the serial line when its device is back, a TCP/IP or logger
// connection with growing pauses), and the window resumes once the line is back.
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

 private:
  void Show(bool away);
  LinkLoss& Loss() const;

  QWidget* window_;
  std::string network_;
  Post post_;
  std::shared_ptr<LinkLoss> own_loss_;  // a network link's: this instrument's own connection
  QLabel* banner_ = nullptr;
  bool shown_ = false;
};
