// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>
#include <memory>

#include "session/exchange_queue.h"

class vekInst;

// One instrument as a window holds it: the instrument object, which only its link's thread
// touches, and the queue its jobs go to — the serial line's, shared with every address and the
// modem, or a queue of its own for a TCP/IP or logger connection. Closing cancels the window's
// jobs; the instrument goes when the last job that uses it has ended.
class InstSession {
 public:
  using Job = std::function<void(vekInst&, const JobContext&)>;

  explicit InstSession(std::shared_ptr<vekInst> inst);
  ~InstSession();  // Close()
  InstSession(const InstSession&) = delete;
  InstSession& operator=(const InstSession&) = delete;

  // Queues a job on the instrument's link. Jobs after Close() are not run.
  void Post(Job job);
  // A job of this instrument is running or waiting.
  bool Busy() const { return pending_->load() > 0; }
  // Cancels the jobs, then closes the network link on its own thread after them.
  void Close();
  const CancelGroup& Cancel() const { return cancel_; }

 private:
  std::shared_ptr<vekInst> inst_;
  std::unique_ptr<ExchangeQueue> own_queue_;
  ExchangeQueue* queue_;
  CancelGroup cancel_ = NewCancelGroup();
  std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
  bool closed_ = false;
};
