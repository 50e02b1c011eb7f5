// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "base/messages.h"
#include "base/clock.h"
#include "session/dialing.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/serial.h"
#include "../links/modem_peer.h"
#include "test_support.h"

namespace {
// Runs vekDialing on a pseudo-terminal with simulated modem lines, the tests standing in for the
// dialog's event loop: Open() once, then IdleAction() until it returns false, asleep in between on
// WakeFd() for NextTurnMs() at the longest. A dial ends by carrier, deadline, failed dial command
// or Cancel(). RecordingDialing keeps what the dialog's hooks are given, while StatusLog collects
// the status texts as the registered sink. Some tests have a ModemPeer answer; the others set the
// carrier or send the modem's text themselves.
class StatusLog : public StatusSink {
 public:
  StatusLog() { SetStatusSink(this); }
  // The sink is a plain pointer to this object, so it must be taken back before the object goes.
  ~StatusLog() override { SetStatusSink(nullptr); }
  void ShowStatus(const std::string& text) override { texts.push_back(text); }
  bool Has(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
  std::vector<std::string> texts;
};

// What a dialog would show.
class RecordingDialing : public vekDialing {
 public:
  using vekDialing::vekDialing;
  std::vector<std::string> responses;
  std::vector<int> times;
  int ended_with = 0;
  // Counted apart from the code, so that a second End() with the same code shows.
  int ends = 0;

 protected:
  void ShowResponse(const std::string& text) override { responses.push_back(text); }
  void ShowTimeLeft(int seconds) override { times.push_back(seconds); }
  void End(int code) override {
    ended_with = code;
    ends++;
  }
};

// User plus system time of the calling thread in milliseconds: 1 s and 250000 µs give 1250. The
// difference of two readings tells a sleeping wait from a spinning one.
long CpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);  // this thread only: the dial runs here
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

class DialingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(port.PortInit(), 0) << console.Text();
    modem.port = &port;
    // Taken after PortInit(), so the modem gets the link of an opened port.
    modem.link = port.Link();
  }
  void TearDown() override { ResetGlobals(); }

  // Runs the idle turns as a dialog's event loop would: asleep between turns.
  void Run(vekDialing& d) {
    d.Open();
    auto start = std::chrono::steady_clock::now();
    while (d.IdleAction()) {
      // A failure here leaves only Run(); the calling test goes on to its own checks.
      ASSERT_LT(ElapsedMs(start), 10000) << "the dial must end by itself";
      pollfd p{d.WakeFd(), POLLIN, 0};
      poll(&p, 1, d.NextTurnMs());
    }
  }

  // The order of these members matters: scope is built from lines, and since destruction runs
  // backwards, modem and port go before the pty and the simulated lines.
  std::shared_ptr<SimulatedLineState> lines = std::make_shared<SimulatedLineState>();
  SimulatedLinesScope scope{lines};
  PtyPair pty{2};
  ConsoleCapture console;
  StatusLog status;
  vekPort port{2, 9600, 8, 1, 'N', 0};
  vekModem modem;
};
}  // namespace

TEST_F(DialingTest, CarrierConnectsAndTheAnswerStaysVisibleTwoSeconds) {
  ModemPeer peer(pty, lines, ModemPeer::Hayes);
  RecordingDialing d(modem, "5551234", 20);
  auto start = std::chrono::steady_clock::now();
  long cpu = CpuMs();
  Run(d);
  long took = ElapsedMs(start);
  EXPECT_EQ(d.result, vekDialing::kConnected);
  EXPECT_EQ(d.ended_with, vekDialing::kConnected);
  EXPECT_EQ(d.ends, 1);
  EXPECT_EQ(d.connected, 1);
  EXPECT_EQ(d.shown_response, "CONNECT 9600");
  // Two seconds on show, less 10 ms of tolerance. The upper bound lies far below the 20 s limit,
  // so it was the carrier that ended the dial.
  EXPECT_GE(took, 1990);
  EXPECT_LT(took, 4000);
  EXPECT_LT(CpuMs() - cpu, 300) << "the dial waits asleep";
  EXPECT_TRUE(status.Has("Time remaining 20"));
  EXPECT_TRUE(status.Has("Connected"));
  EXPECT_EQ(d.times.front(), 20);
  EXPECT_EQ(peer.Lines().at(0), "ATDT5551234");
  EXPECT_FALSE(d.IdleAction()) << "an ended dial wants no more turns";
}

TEST_F(DialingTest, NoCarrierEndsNotConnectedAtTheDeadline) {
  // Gives the same answer to whatever is sent and leaves the line state alone, so no carrier ever
  // comes.
  ModemPeer peer(pty, lines, [](const std::string&, SimulatedLineState&) { return std::string("\r\nNO CARRIER\r\n"); });
  RecordingDialing d(modem, "5551234", 2);
  auto start = std::chrono::steady_clock::now();
  Run(d);
  long took = ElapsedMs(start);
  EXPECT_EQ(d.result, vekDialing::kNotConnected);
  // NO CARRIER is shown but does not end the dial, which still runs its full two seconds.
  EXPECT_GE(took, 1990);
  EXPECT_LT(took, 3500);
  EXPECT_EQ(d.shown_response, "NO CARRIER");
  // An exact match: each second is shown once, however many turns fall into it.
  EXPECT_EQ(d.times, (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(status.Has("Time remaining 2"));
  EXPECT_TRUE(status.Has("Time remaining 1"));
  EXPECT_TRUE(status.Has("Time remaining 0"));
}

TEST_F(DialingTest, CarrierJustBeforeTheDeadlineStillConnects) {
  RecordingDialing d(modem, "1", 2);
  d.Open();
  // Taken ahead of the loop so that the carrier rises only after the dialing.
  ASSERT_TRUE(d.IdleAction());  // dials
  auto start = std::chrono::steady_clock::now();
  std::thread carrier([&] {
    SleepMs(1000);
    // No text comes with it, so the carrier alone has to make the connection.
    lines->cd = true;
  });
  while (d.IdleAction()) {
    pollfd p{d.WakeFd(), POLLIN, 0};
    poll(&p, 1, d.NextTurnMs());
  }
  carrier.join();
  long took = ElapsedMs(start);
  EXPECT_EQ(d.result, vekDialing::kConnected);
  // Carrier at 1 s plus two seconds on show is about 3 s, past the 2 s limit: the deadline must
  // not cut a connected dial short.
  EXPECT_GE(took, 2900) << "two seconds after the carrier came";
  EXPECT_LT(took, 4500);
  EXPECT_EQ(d.times.back(), 1) << "the time left is not shown once connected";
}

TEST_F(DialingTest, ZeroTimeoutDialsThenEnds) {
  RecordingDialing d(modem, "1", 0);
  d.Open();
  // The first turn dials even with no time allowed; the deadline takes effect on the next one.
  EXPECT_TRUE(d.IdleAction());
  EXPECT_EQ(d.started, 1);
  EXPECT_FALSE(d.IdleAction());
  EXPECT_EQ(d.result, vekDialing::kNotConnected);
}

TEST_F(DialingTest, FailedDialEndsAtOnceAndCancelEndsWithTwo) {
  // With an empty dial command the first turn already fails, and the 30 s are not waited out.
  modem.modem_dial = "";
  RecordingDialing failed(modem, "1", 30);
  failed.Open();
  EXPECT_FALSE(failed.IdleAction());
  EXPECT_EQ(failed.result, vekDialing::kNotConnected);
  EXPECT_TRUE(console.Has("error: Operation not supported while trying to dial modem"));

  modem.modem_dial = "DT";
  RecordingDialing d(modem, "1", 30);
  d.Open();
  EXPECT_TRUE(d.IdleAction());
  d.Cancel();
  EXPECT_EQ(d.result, vekDialing::kCancelled);
  EXPECT_EQ(d.ended_with, vekDialing::kCancelled);
  EXPECT_FALSE(d.IdleAction());
  // Cancelling an ended dial does nothing, so End() has still run only once.
  d.Cancel();
  EXPECT_EQ(d.ends, 1);
}

TEST_F(DialingTest, ModemLinesAreShownOneAtATimeAndLongOnesInPieces) {
  RecordingDialing d(modem, "1", 30);
  d.Open();
  ASSERT_TRUE(d.IdleAction());
  // The 200 characters exceed one piece and are shown as 130 and then 70. The closing carriage
  // return completes the line without a line feed.
  pty.Send("\r\nRINGING\r\n" + std::string(200, 'z') + "\r");
  // Turns as the dialog's loop takes them, until the last piece is on show.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The 15 s guard stays below the dial's own 30 s, so IdleAction() has to keep returning true
  // throughout.
  while (d.shown_response != std::string(70, 'z') && std::chrono::steady_clock::now() < until) {
    pollfd p{d.WakeFd(), POLLIN, 0};
    poll(&p, 1, 100);
    ASSERT_TRUE(d.IdleAction());
  }
  // At least the empty text from opening, RINGING and the two pieces.
  ASSERT_GE(d.responses.size(), 4u);
  EXPECT_EQ(d.responses[0], "") << "opening empties Modem Response";
  EXPECT_NE(std::find(d.responses.begin(), d.responses.end(), "RINGING"), d.responses.end());
  EXPECT_EQ(d.responses[d.responses.size() - 2], std::string(130, 'z'));
  EXPECT_EQ(d.shown_response, std::string(70, 'z'));
}

TEST_F(DialingTest, LineLostMidDialWaitsAsleepUntilTheDeadline) {
  RecordingDialing d(modem, "1", 1);
  d.Open();
  ASSERT_TRUE(d.IdleAction());
  // Poll reports a hung-up terminal at once, every time. If the dial went on waiting on it, the
  // turns would follow each other without sleep until the deadline.
  pty.CloseMaster();
  long cpu = CpuMs();
  auto start = std::chrono::steady_clock::now();
  while (d.IdleAction()) {
    pollfd p{d.WakeFd(), POLLIN, 0};
    poll(&p, 1, d.NextTurnMs());
  }
  EXPECT_EQ(d.result, vekDialing::kNotConnected);
  EXPECT_LT(ElapsedMs(start), 3000);
  EXPECT_LT(CpuMs() - cpu, 300) << "a dead line must not make the dial spin";
  EXPECT_TRUE(console.Has("has closed or gone away"));
}
