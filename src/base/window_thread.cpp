#include "base/window_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
std::atomic<bool> closing{false};
}

bool OnWindowThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void RunOnWindowThread(std::function<void()> fn) {
  if (OnWindowThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void PostToWindowThread(std::function<void()> fn) {
  if (!QCoreApplication::instance()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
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
