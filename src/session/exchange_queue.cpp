// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/exchange_queue.h"

#include <pthread.h>

#include <list>

#include "base/messages.h"
#include "base/window_thread.h"

ExchangeQueue* serial_queue = nullptr;

namespace {
std::mutex retired_mutex;
std::list<std::unique_ptr<ExchangeQueue>> retired;
}  // namespace

void ExchangeQueue::Retire(std::unique_ptr<ExchangeQueue> queue) {
  ReapRetired(false);
  std::lock_guard list_lock(retired_mutex);
  std::lock_guard lock(queue->mutex_);
  queue->retiring_ = true;
  if (!queue->thread_.joinable()) queue->finished_ = true;
  queue->wake_.notify_one();
  retired.push_back(std::move(queue));
}

size_t ExchangeQueue::RetiredCount() {
  std::lock_guard lock(retired_mutex);
  return retired.size();
}

void ExchangeQueue::ReapRetired(bool all) {
  std::list<std::unique_ptr<ExchangeQueue>> done;
  {
    std::lock_guard lock(retired_mutex);
    for (auto it = retired.begin(); it != retired.end();) {
      // A queue's own thread (no window thread to hand the join to) never joins itself.
      if ((all || (*it)->finished_) && (*it)->thread_.get_id() != std::this_thread::get_id()) {
        done.push_back(std::move(*it));
        it = retired.erase(it);
      } else {
        ++it;
      }
    }
  }
  done.clear();  // joins: at once for finished ones, after an interrupt for the rest
}

ExchangeQueue::ExchangeQueue(std::string name) : name_(std::move(name)) {}

ExchangeQueue::~ExchangeQueue() { Stop(); }

void ExchangeQueue::Post(Job job, CancelGroup group) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  jobs_.push_back({std::move(job), std::move(group)});
  busy_ = true;
  // The thread starts with the first job, so links that are never used cost nothing.
  if (!thread_.joinable()) thread_ = std::thread(&ExchangeQueue::Run, this);
  wake_.notify_one();
}

void ExchangeQueue::Interrupt() {
  std::lock_guard lock(mutex_);
  jobs_.clear();
  if (running_) interrupt_.Raise();
  else busy_ = false;
  idle_.notify_all();
}

bool ExchangeQueue::Drain(int limit_ms) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(limit_ms), [this] { return jobs_.empty() && !running_; });
}

void ExchangeQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
    wake_.notify_one();
  }
  interrupt_.Raise();
  if (thread_.joinable()) thread_.join();
  busy_ = false;
}

void ExchangeQueue::Run() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  SetThreadInterrupt(&interrupt_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || retiring_ || !jobs_.empty(); });
    if (stopping_ || (retiring_ && jobs_.empty())) break;
    Entry entry = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    // An Interrupt was meant for the job before this one.
    if (!stopping_) interrupt_.Lower();
    lock.unlock();
    {
      JobContext context(entry.group, stopping_);
      entry.job(context);
    }
    entry = {};  // what the job held goes before the next one starts
    lock.lock();
    running_ = false;
    if (jobs_.empty()) {
      busy_ = false;
      idle_.notify_all();
    }
  }
  const bool retired_queue = retiring_ && !stopping_;
  running_ = false;
  idle_.notify_all();
  SetThreadInterrupt(nullptr);
  finished_ = true;
  lock.unlock();
  // A retired queue's thread is joined on the window thread once it has ended.
  if (retired_queue) PostToWindowThread([] { ReapRetired(false); });
}
