#include "session/exchange_queue.h"

#include <pthread.h>

#include "base/messages.h"

ExchangeQueue* serial_queue = nullptr;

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
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Entry entry = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    {
      JobContext context(entry.group, stopping_);
      entry.job(context);
    }
    entry = {};  // what the job held goes before the next one starts
    lock.lock();
    if (jobs_.empty()) busy_ = false;
  }
  SetThreadInterrupt(nullptr);
}
