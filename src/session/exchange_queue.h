// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/waits.h"

// Cancels a set of jobs at once: the jobs of one window, or of one polling run. A job sees it
// between its exchanges; the exchange under way runs to its end.
class CancelFlag {
 public:
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};
using CancelGroup = std::shared_ptr<CancelFlag>;
inline CancelGroup NewCancelGroup() { return std::make_shared<CancelFlag>(); }

// What a running job may ask of its queue.
class JobContext {
 public:
  JobContext(const CancelGroup& group, const std::atomic<bool>& stopping) : group_(group), stopping_(stopping) {}
  // True once the job's group was cancelled or its link is stopping: end after this exchange.
  bool Cancelled() const { return stopping_.load() || (group_ && group_->Cancelled()); }

 private:
  const CancelGroup& group_;
  const std::atomic<bool>& stopping_;
};

// One link's exchanges (the serial line with all its addresses and the modem, one TCP/IP
// instrument, one logger connection) on a thread of their own: one job at a time, in the order
// posted. A job is a command or a whole sequence (an identification, a polling run, a download);
// it reports back with messages and by running code on the window thread.
class ExchangeQueue {
 public:
  using Job = std::function<void(const JobContext&)>;

  explicit ExchangeQueue(std::string name);
  ~ExchangeQueue();  // Stop()
  ExchangeQueue(const ExchangeQueue&) = delete;
  ExchangeQueue& operator=(const ExchangeQueue&) = delete;

  // Queues a job. Every job runs, a cancelled one too: it sees Cancelled() and ends at once,
  // so whatever waits for its end hears of it.
  void Post(Job job, CancelGroup group = {});
  // A job is running or waiting: the line is in use (what serial_busy and net_busy were).
  bool Busy() const { return busy_.load(); }
  // Ends the waits of the running job at once, drops the waiting jobs and joins the thread.
  // Nothing can be posted afterwards.
  void Stop();
  // Ends the waits of the running job at once and drops the waiting jobs; jobs posted later run
  // as usual (the hang-up at exit, after whatever the line was doing).
  void Interrupt();
  // Waits until every job posted so far has run, at most `limit_ms` → true when they have.
  bool Drain(int limit_ms);
  const std::string& Name() const { return name_; }

  // A queue whose owner has gone (a closed window's connection): it runs what is queued, then
  // its thread ends and the window thread joins it. ReapRetired(true) stops and joins every one
  // still there: the program's end, before the application object goes.
  static void Retire(std::unique_ptr<ExchangeQueue> queue);
  static void ReapRetired(bool all);
  // Retired queues not joined yet.
  static size_t RetiredCount();

 private:
  void Run();

  struct Entry {
    Job job;
    CancelGroup group;
  };
  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> jobs_;
  std::atomic<bool> busy_{false};
  bool running_ = false;  // a job is under way (under mutex_)
  std::condition_variable idle_;
  std::atomic<bool> stopping_{false};
  bool retiring_ = false;
  std::atomic<bool> finished_{false};
  WaitInterrupt interrupt_;
  std::thread thread_;
};

// The serial line's queue, created at start-up; null in tools that talk to the line directly.
extern ExchangeQueue* serial_queue;
