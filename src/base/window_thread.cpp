// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/window_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {
std::atomic<bool> closing{false};

// Work for the window thread passes through this queue rather than inside Qt's event: the lock
// is the hand-over that ThreadSanitizer (which cannot see into Qt) sees. One event per piece of
// work keeps the order of everything posted.
std::mutex handed_mutex;
std::deque<std::function<void()>> handed;

void HandOver(std::function<void()> fn) {
  {
    std::lock_guard lock(handed_mutex);
    handed.push_back(std::move(fn));
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        std::function<void()> next;
        {
          std::lock_guard lock(handed_mutex);
          if (handed.empty()) return;
          next = std::move(handed.front());
          handed.pop_front();
        }
        next();
      },
      Qt::QueuedConnection);
}
}  // namespace

bool OnWindowThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void RunOnWindowThread(std::function<void()> fn) {
  if (OnWindowThread()) {
    fn();
    return;
  }
  HandOver(std::move(fn));
}

void PostToWindowThread(std::function<void()> fn) {
  if (!QCoreApplication::instance()) {
    fn();
    return;
  }
  HandOver(std::move(fn));
}

bool RunOnWindowThreadAndWait(const std::function<void()>& fn) {
  if (OnWindowThread()) {
    fn();
    return true;
  }
  struct State {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool started = false, done = false, abandoned = false;
  };
  auto state = std::make_shared<State>();
  RunOnWindowThread([state, fn] {
    {
      std::lock_guard lock(state->mutex);
      if (state->abandoned) return;
      state->started = true;
    }
    fn();
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->done_cv.notify_all();
  });
  std::unique_lock lock(state->mutex);
  // The window thread may be closing down and joining this very thread: a question that has not
  // been put yet is given up then; one on the screen is waited for.
  while (!state->done) {
    if (closing && !state->started) {
      state->abandoned = true;
      return false;
    }
    state->done_cv.wait_for(lock, std::chrono::milliseconds(200));
  }
  return true;
}

void SetWindowThreadClosing(bool c) { closing = c; }
