// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "base/messages.h"
#include "base/user_questions.h"
#include "base/window_thread.h"
#include "session/exchange_queue.h"
#include "test_support.h"

namespace {
// Messages from a link's thread and from the window thread reach the console in the order they
// were raised, whichever thread raised them.
TEST(MessagesFromThreads, ReachTheConsoleInTheOrderRaised) {
  // The console is captured from here on, so only what the two threads raise below is compared.
  ResetGlobals();
  ConsoleCapture console;
  std::mutex order_mutex;
  std::vector<std::string> raised;
  auto raise = [&](const std::string& text) {
    // Recording the text and raising the message happen under one lock. If InfoMsg came after the
    // unlock, the other thread could get in between, and `raised` would no longer give the order
    // to compare with.
    std::lock_guard lock(order_mutex);
    raised.push_back(text);
    InfoMsg("%s", text.c_str());
  };
  ExchangeQueue queue("link");
  queue.Post([&](const JobContext&) {
    for (int i = 0; i < 200; i++) raise("link " + std::to_string(i));
  });
  for (int i = 0; i < 200; i++) raise("window " + std::to_string(i));
  // The job uses this test's locals by reference, so the queue has to be idle before `raised` is
  // read without the lock.
  ASSERT_TRUE(WaitUntil([&] { return !queue.Busy(); }));
  std::string expected;
  for (const auto& r : raised) expected += r + "\n";
  // The console keeps its last 128 lines.
  const std::string shown = console.Text();
  // 400 lines are raised, so the shown text can only be the tail of the expected one.
  EXPECT_TRUE(expected.ends_with(shown)) << shown;
  // An empty console would pass the check above, since every string ends with the empty one.
  EXPECT_GT(shown.size(), 1000u);
}

TEST(MessagesFromThreads, QuestionFromAJobIsAnsweredOnTheWindowThread) {
  ScriptedQuestions ask;
  ask.box_answers = {IDNO};
  ExchangeQueue queue("link");
  int answer = 0;
  // Starts as true so that a job that never ran fails the check below.
  bool on_window_thread = true;
  queue.Post([&](const JobContext&) {
    on_window_thread = OnWindowThread();
    answer = Ask().MessageBox("Cancel polling?", "Question", MB_YESNO, MB_ICONQUESTION);
  });
  ASSERT_TRUE(WaitUntil([&] { return !queue.Busy(); }));
  EXPECT_FALSE(on_window_thread);
  EXPECT_EQ(answer, IDNO);
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].text, "Cancel polling?");
}
}  // namespace
