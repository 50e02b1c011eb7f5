#include "session/exchange_queue.h"

#include <pthread.h>

#include <list>

#include "base/messages.h"

ExchangeQueue* serial_queue = nullptr;

namespace {
std::mutex retired_mutex;
std::list<std::unique_ptr<ExchangeQueue>> retired;
}  // namespace

void ExchangeQueue::Retire(std::unique_ptr<ExchangeQueue> queue) {
  {
    std::lock_guard lock(queue->mutex_);
    queue->retiring_ = true;
    if (!queue->thread_.joinable()) queue->finished_ = true;
    queue->wake_.notify_one();
  }
  std::lock_guard lock(retired_mutex);
  retired.push_back(std::move(queue));
}

void ExchangeQueue::ReapRetired(bool all) {
  std::list<std::unique_ptr<ExchangeQueue>> done;
  {
    std::lock_guard lock(retired_mutex);
    for (auto it = retired.begin(); it != retired.end();) {
      if (all || (*it)->finished_) {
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
  finished_ = true;
}
