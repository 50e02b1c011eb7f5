// SPDX-License-Identifier: GPL-3.0-or-later
// A race the ThreadSanitizer run must report: a link-like thread writes a value that the window
// thread then writes from a timer of Qt's event loop, with nothing ordering the two. The run's
// options (scripts/tsan_test.sh) leave out the allocations and calls that Qt's own code makes,
// which the sanitizer sees without their locks; this shows they do not hide our code, even
// when Qt's event loop calls it.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {
int shared_value = 0;
// Relaxed: it says when to look, but orders nothing for the sanitizer.
std::atomic<bool> written{false};

__attribute__((noinline)) void WriteFromTheLinkThread() {
  shared_value = 1;
  written.store(true, std::memory_order_relaxed);
}

__attribute__((noinline)) void WriteFromTheEventLoop() { shared_value = 2; }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::thread link(WriteFromTheLinkThread);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!written.load(std::memory_order_relaxed)) return;
    WriteFromTheEventLoop();
    app.quit();
  });
  poll.start(1);
  app.exec();
  link.join();
  return shared_value == 2 ? 0 : 1;
}
