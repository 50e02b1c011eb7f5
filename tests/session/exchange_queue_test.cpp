// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "../tools/sim_harness.h"
#include "base/clock.h"
#include "session/exchange_queue.h"

namespace {
using Clock = std::chrono::steady_clock;

// Posts and waits on the test's own thread: core code has no window thread.
void WaitIdle(ExchangeQueue& queue) {
  ASSERT_TRUE(WaitUntil([&] { return !queue.Busy(); }, 30000));
}

TEST(ExchangeQueue, RunsJobsOneAtATimeInTheOrderPosted) {
  ExchangeQueue queue("order");
  std::vector<int> ran;
  std::atomic<int> running{0}, most{0};
  for (int i = 0; i < 20; i++)
    queue.Post([&, i](const JobContext&) {
      most = std::max(most.load(), ++running);
      SleepMs(1);
      ran.push_back(i);
      --running;
    });
  WaitIdle(queue);
  ASSERT_EQ(ran.size(), 20u);
  for (int i = 0; i < 20; i++) EXPECT_EQ(ran[i], i);
  EXPECT_EQ(most.load(), 1);
}

TEST(ExchangeQueue, CancelledGroupStillRunsItsJobsSoTheyCanReport) {
  ExchangeQueue queue("cancel");
  CancelGroup group = NewCancelGroup();
  group->Cancel();
  bool saw_cancel = false;
  queue.Post([&](const JobContext& job) { saw_cancel = job.Cancelled(); }, group);
  WaitIdle(queue);
  EXPECT_TRUE(saw_cancel);
}

// Two windows' instruments on one simulated line: their jobs post from two threads at once.
TEST(ExchangeQueue, JobsOfTwoWindowsOnOneLineNeverInterleaveFrames) {
  SimTarget line(Via::kSerial, "nox:5", {"co:7"});
  const std::string log_path = line.dir.File("frames.log");
  ASSERT_TRUE(line.simulator.log().Open(log_path));
  vekInst other;
  other.address = 0x80 | 7;
  other.pause_ms = 5;
  ExchangeQueue queue("serial");
  std::atomic<int> failures{0};
  auto poster = [&](vekInst& inst) {
    for (int i = 0; i < 8; i++)
      queue.Post([&](const JobContext&) {
        // One job is a sequence: both exchanges of it go out back to back.
        if (inst.SendCommandAndRead("Program No", true, true, true, true) != 0) ++failures;
        if (inst.SendCommandAndRead("Program No", true, true, true, true) != 0) ++failures;
      });
  };
  std::thread a(poster, std::ref(*line.inst)), b(poster, std::ref(other));
  a.join();
  b.join();
  WaitIdle(queue);
  EXPECT_EQ(failures.load(), 0);

  std::ifstream log(log_path);
  std::string row;
  std::vector<std::pair<std::string, std::string>> frames;  // (direction, where)
  while (std::getline(log, row)) {
    std::istringstream in(row);
    std::string date, time, serial, path, at, direction;
    in >> date >> time >> serial >> path >> at >> direction;
    frames.emplace_back(direction, at);
  }
  ASSERT_EQ(frames.size(), 64u);  // 32 commands and their replies
  for (size_t i = 0; i < frames.size(); i += 4) {
    // command, reply, command, reply of one job, all to the same address
    EXPECT_EQ(frames[i].first, "<<");
    EXPECT_EQ(frames[i + 1].first, ">>");
    EXPECT_EQ(frames[i + 2].first, "<<");
    EXPECT_EQ(frames[i + 3].first, ">>");
    for (int k = 1; k < 4; k++) EXPECT_EQ(frames[i + k].second, frames[i].second) << "row " << i + k;
  }
}

TEST(ExchangeQueue, CancelledJobStopsAfterTheExchangeUnderWay) {
  SimTarget line(Via::kSerial, "nox:5");
  ExchangeQueue queue("serial");
  CancelGroup window = NewCancelGroup();
  std::atomic<int> exchanges{0};
  std::atomic<bool> first_sent{false};
  queue.Post(
      [&](const JobContext& job) {
        for (int i = 0; i < 50 && !job.Cancelled(); i++) {
          first_sent = true;
          line.Send("Program No");
          ++exchanges;
        }
      },
      window);
  ASSERT_TRUE(WaitUntil([&] { return first_sent.load(); }));
  window->Cancel();
  WaitIdle(queue);
  EXPECT_GE(exchanges.load(), 1);
  EXPECT_LT(exchanges.load(), 50);
  // The line is left clean: the next job's exchange is answered as usual.
  int next = -1;
  queue.Post([&](const JobContext&) { next = line.Send("Program No"); });
  WaitIdle(queue);
  EXPECT_EQ(next, 0);
}

TEST(ExchangeQueue, StoppingEndsAJobWaitingOnASilentInstrumentAtOnce) {
  // The instrument would be waited for 20 s.
  SimTarget line(Via::kSerial, "nox:5", {}, 20000);
  sim::Faults silent;
  silent.silent = true;
  line.instrument->SetFaults(silent);
  auto queue = std::make_unique<ExchangeQueue>("serial");
  std::atomic<bool> started{false};
  int result = 0;
  queue->Post([&](const JobContext& job) {
    started = true;
    result = line.Send("Program No", false);
    // What a job does after its link was stopped must not wait either.
    while (!job.Cancelled()) SleepMs(1000);
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  SleepMs(100);
  const auto before = Clock::now();
  queue->Stop();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
  EXPECT_LT(took, 5000) << "the stop waited for the reply's time-out";
  EXPECT_NE(result, 0);
  EXPECT_FALSE(queue->Busy());
}

TEST(ExchangeQueue, NothingIsPostedAfterStop) {
  ExchangeQueue queue("stopped");
  queue.Stop();
  bool ran = false;
  queue.Post([&](const JobContext&) { ran = true; });
  SleepMs(20);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(queue.Busy());
}
}  // namespace

namespace {
// The hang-up at exit: whatever the line is waiting for is cut short and what was queued is
// dropped, but the job posted afterwards runs with its own waits intact, on the line's thread.
TEST(ExchangeQueue, InterruptCutsTheRunningJobShortAndTheNextJobRunsInFull) {
  ExchangeQueue queue("serial");
  std::atomic<bool> started{false};
  std::atomic<bool> dropped_ran{false};
  std::atomic<long> first_ms{0}, next_ms{0};
  std::thread::id next_thread;
  queue.Post([&](const JobContext&) {
    started = true;
    const auto begin = Clock::now();
    SleepMs(20000);  // a modem that does not answer
    first_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
  });
  queue.Post([&](const JobContext&) { dropped_ran = true; });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  queue.Interrupt();
  queue.Post([&](const JobContext&) {
    const auto begin = Clock::now();
    SleepMs(200);  // the modem's guard time
    next_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    next_thread = std::this_thread::get_id();
  });
  ASSERT_TRUE(queue.Drain(10000));
  EXPECT_LT(first_ms, 10000);
  EXPECT_FALSE(dropped_ran);
  EXPECT_GE(next_ms, 190);
  EXPECT_NE(next_thread, std::this_thread::get_id());
  EXPECT_FALSE(queue.Busy());
}

TEST(ExchangeQueue, DrainGivesUpAfterItsLimit) {
  ExchangeQueue queue("serial");
  std::atomic<bool> release{false};
  queue.Post([&](const JobContext&) {
    while (!release) SleepMs(5);
  });
  EXPECT_FALSE(queue.Drain(50));
  release = true;
  EXPECT_TRUE(queue.Drain(10000));
}
}  // namespace
