// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"
#include "links/modem.h"

#include <gtest/gtest.h>

#include "links/port.h"
#include "links/serial.h"
#include "modem_peer.h"
#include "test_support.h"

namespace {
// Drives a modem object through a real serial port object whose device is one end of a
// pseudo-terminal, while a peer thread at the other end records what arrives and answers by a
// rule. Line signals such as carrier, DTR and break travel separately, through one shared line
// state that the port side changes, the peer's rule may change and the tests inspect. A test first
// starts the peer if it needs answers, then attaches the modem, either with ModemInit or by
// setting its link directly. Timed checks allow about 10 ms below the nominal pause and far more
// above it, for busy machines.
class ModemTest : public ::testing::Test {
 protected:
  // The port is opened here but the modem is not attached to it, so a test that forgets to do so
  // gets GCPP_NO_LINK.
  void SetUp() override {
    ResetGlobals();
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(port.PortInit(), 0) << console.Text();
  }
  // Clears preferences a test has switched on, such as the traffic echo, so that they do not reach
  // the next test.
  void TearDown() override { ResetGlobals(); }
  // Starts the far side; commands sent before it runs are not heard.
  void Answer(ModemPeer::Rule rule) { peer = std::make_unique<ModemPeer>(pty, lines, std::move(rule)); }

  std::shared_ptr<SimulatedLineState> lines = std::make_shared<SimulatedLineState>();
  // Declared ahead of the port, so the simulated lines are in place before the port opens and are
  // still there while it is destroyed.
  SimulatedLinesScope scope{lines};
  PtyPair pty{2};
  ConsoleCapture console;
  vekPort port{2, 9600, 8, 1, 'N', 0};
  vekModem modem;
  // Last member, hence destroyed first: its destructor joins a thread that still uses the
  // pseudo-terminal.
  std::unique_ptr<ModemPeer> peer;
};
}  // namespace

TEST_F(ModemTest, InitResetsWithBreakAndDtrPulseThenInitialises) {
  Answer(ModemPeer::Hayes);
  modem.SetResponseWait(2000);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(modem.ModemInit(port), 0) << console.Text();
  // The fixed break, pulse and pause take about 800 ms. If both commands waited out their 2000 ms
  // the total would be 4800 ms, so this shows that an OK ends a wait early.
  EXPECT_LT(ElapsedMs(start), 3000);
  EXPECT_EQ(modem.installed, 1);
  EXPECT_EQ(modem.busy, 0);
  // The sign selects the mode: a negative value waits up to that many milliseconds for the
  // expected response, a positive one only pauses, and zero does neither.
  EXPECT_EQ(modem.response_wait, -2000);
  EXPECT_EQ(modem.expected_response, "OK");
  EXPECT_EQ(lines->breaks, 1);
  EXPECT_EQ(lines->dtr_drops, 1);
  EXPECT_TRUE(lines->dtr);
  auto seen = peer->Lines();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "ATZ");
  EXPECT_EQ(seen[1], "AT&F X4 V1 E0 F1 L2 M1 S0=0 &C1 &D2");
}

TEST_F(ModemTest, AnswersOtherThanOkAreSkippedUntilTheBudgetRunsOut) {
  struct Case {
    const char* name;
    ModemPeer::Rule rule;
  } cases[] = {
      {"ERROR", [](const std::string&, SimulatedLineState&) { return std::string("\r\nERROR\r\n"); }},
      {"silent", [](const std::string&, SimulatedLineState&) { return std::string(); }},
      {"lower-case ok", [](const std::string&, SimulatedLineState&) { return std::string("\r\nok\r\n"); }},
  };
  for (auto& c : cases) {
    Answer(c.rule);
    modem.SetResponseWait(500);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(modem.ModemInit(port), -1) << c.name;
    long took = ElapsedMs(start);
    // The wait is counted as 490 of its 500 ms, which makes the lower bound 1290 ms in total.
    EXPECT_GE(took, 490 + 300 + 200 + 300) << c.name << ": break, DTR pulse, pause, then the wait";
    EXPECT_LT(took, 3500) << c.name;
    EXPECT_EQ(modem.installed, 0);
    EXPECT_EQ(modem.busy, 0);
    EXPECT_TRUE(console.Has("error: Did not see OK message from modem while trying to install modem.")) << c.name;
    // The old peer must be gone before the next Answer, which builds the new one before releasing
    // the old; two threads would then read the same terminal and split the commands between them.
    peer.reset();
  }
}

// The wait has one deadline for all its input: lines that are not OK use up the budget and must
// not renew it.
TEST_F(ModemTest, ModemThatNeverStopsTalkingCannotHoldTheWaitPastItsBudget) {
  std::atomic<bool> flood{true};
  std::thread chatter([&] {
    // Never blocks: once the program stops reading, a full line must not keep this thread alive.
    const std::string ring = "RING RING RING RING RING RING RING RING RING RING\r\n";
    while (flood)
      if (write(pty.master, ring.data(), ring.size()) < 0) SleepMs(1);
  });
  // Attaching the link by hand skips the break, the DTR pulse and the commands of ModemInit.
  modem.link = port.Link();
  modem.SetResponseWait(400);
  auto start = std::chrono::steady_clock::now();
  int r = modem.Write("I4", true, true);
  long took = ElapsedMs(start);
  EXPECT_EQ(r, GCPP_NO_OK);
  // The flag has to fall before the join, or the thread would write for ever. No ASSERT may stand
  // between the thread's start and its join, since returning with a joinable thread ends the whole
  // program.
  flood = false;
  chatter.join();
  EXPECT_GE(took, 390);
  EXPECT_LT(took, 2000);
}

TEST_F(ModemTest, WriteAssemblesPrefixSuffixAndPauses) {
  Answer([](const std::string&, SimulatedLineState&) { return std::string(); });
  modem.link = port.Link();
  EXPECT_EQ(modem.Write("I0", true, true), 0) << "response_wait 0 never reads";
  EXPECT_EQ(modem.command_line, "ATI0\r");

  auto start = std::chrono::steady_clock::now();
  // The third argument decides whether AT goes in front; the suffix is added either way, so this
  // call puts AB and a CR on the line.
  EXPECT_EQ(modem.Write("A~~~B", false, false), 0);
  EXPECT_GE(ElapsedMs(start), 1490) << "three pause characters, 1.5 s";
  modem.modem_suffix = "";
  EXPECT_EQ(modem.Write("X", false, true), 0);
  // Eleven bytes are due: five for ATI0 and its CR, three for AB and its CR, three for ATX without
  // a suffix.
  EXPECT_TRUE(WaitUntil([&] { return peer->Raw().size() >= 11; }, 10000));
  EXPECT_EQ(peer->Raw(), "ATI0\rAB\rATX") << "no pause character and no suffix on the line";

  EXPECT_EQ(modem.Write(nullptr, false, true), GCPP_NOT_SUPPORTED);
  EXPECT_EQ(modem.Write("", false, true), GCPP_NOT_SUPPORTED);
  // The prefix counts towards the limit: 44 digits and the two letters of AT make 46, with the
  // suffix still empty from above.
  EXPECT_EQ(modem.Write(std::string(44, '1').c_str(), false, true), GCPP_BAD_ARGUMENT)
      << "a command longer than 45 characters is refused, not cut";
}

TEST_F(ModemTest, ResponseWaitPositiveJustPauses) {
  modem.link = port.Link();
  pty.Send("OK\r\n");
  // All four bytes must be in before Write runs, or the later counts could not tell unread input
  // from late input.
  ASSERT_TRUE(WaitUntil([&] { return port.Link()->RxCount() == 4; }, 10000));
  modem.response_wait = 200;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(modem.Write("E0", true, true), 0);
  EXPECT_GE(ElapsedMs(start), 190);
  EXPECT_EQ(port.Link()->RxCount(), 4) << "the answer is left unread";
  modem.response_wait = -1000;
  // With nothing to expect, even a negative wait leaves the input alone.
  modem.expected_response = "";
  EXPECT_EQ(modem.Write("E0", true, true), 0);
  EXPECT_EQ(port.Link()->RxCount(), 4);
}

TEST_F(ModemTest, GetModemInputSplitsLines) {
  modem.link = port.Link();
  pty.Send("\r\nOK\r\n" + std::string(50, 'x') + "\r");
  char line[40];
  EXPECT_GT(modem.GetModemInput(line, 40, 1000), 0);
  EXPECT_STREQ(line, "");
  // The LF left over from the first line is dropped, so it yields no empty line of its own.
  EXPECT_GT(modem.GetModemInput(line, 40, 1000), 0);
  EXPECT_STREQ(line, "OK");
  EXPECT_GT(modem.GetModemInput(line, 40, 1000), 0);
  // A buffer of 40 holds 39 characters and the closing zero; the remaining 11 of the 50 come with
  // the next call.
  EXPECT_EQ(std::string(line), std::string(39, 'x'));
  EXPECT_GT(modem.GetModemInput(line, 40, 1000), 0);
  EXPECT_EQ(std::string(line), std::string(11, 'x'));
  auto start = std::chrono::steady_clock::now();
  // Zero means that time ran out, whereas an empty line gives a positive result.
  EXPECT_EQ(modem.GetModemInput(line, 40, 300), 0);
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_EQ(modem.GetModemInput(line, 1, 300), GCPP_BAD_ARGUMENT);
  char c;
  EXPECT_EQ(modem.MaybeGetModemChar(&c), 0);
  pty.Send("Z");
  ASSERT_TRUE(WaitUntil([&] { return port.Link()->RxCount() >= 1; }, 10000));
  EXPECT_EQ(modem.MaybeGetModemChar(&c), 1);
  EXPECT_EQ(c, 'Z');
}

TEST_F(ModemTest, EveryOperationNeedsALink) {
  char line[40];
  char c;
  EXPECT_EQ(modem.Write("Z", true, true), GCPP_NO_LINK);
  EXPECT_EQ(modem.GetModemInput(line, 40, 100), GCPP_NO_LINK);
  EXPECT_EQ(modem.MaybeGetModemChar(&c), 0);
  EXPECT_EQ(modem.vekReset(), GCPP_NO_LINK);
  EXPECT_EQ(modem.vekHangUp(), GCPP_NO_LINK);
  EXPECT_EQ(modem.Install(nullptr), GCPP_BAD_ARGUMENT);
  // The lower-level calls above return the GCPP code itself; Reset(true), HangUp and Dial turn it
  // into a printed error and -1.
  EXPECT_EQ(modem.Reset(true), -1);
  EXPECT_TRUE(console.Has("error: No Serial object is attached while trying to reset modem"));
  EXPECT_EQ(modem.HangUp(), -1);
  EXPECT_TRUE(console.Has("error: No Serial object is attached while trying to hangup modem"));
  EXPECT_EQ(modem.Dial("123"), -1);
  EXPECT_TRUE(console.Has("error: No Serial object is attached while trying to dial modem"));
  EXPECT_EQ(modem.busy, 0);
}

TEST_F(ModemTest, DialSendsTheNumberWithoutWaiting) {
  Answer(ModemPeer::Hayes);
  modem.link = port.Link();
  modem.SetResponseWait(2000);
  EXPECT_EQ(modem.Dial("5551234"), 0);
  // Set once the number is sent; it does not mean that the other side has answered.
  EXPECT_EQ(modem.dialed, 1);
  EXPECT_EQ(modem.busy, 0);
  ASSERT_TRUE(WaitUntil([&] { return !peer->Lines().empty(); }, 10000));
  EXPECT_EQ(peer->Lines().at(0), "ATDT5551234");

  modem.modem_dial = "";
  EXPECT_EQ(modem.Dial("5551234"), -1);
  EXPECT_TRUE(console.Has("error: Operation not supported while trying to dial modem"));
  EXPECT_EQ(modem.Dial(nullptr), -1);
  EXPECT_TRUE(console.Has("error: Bad arguments to GF function while trying to dial modem"));
}

TEST_F(ModemTest, HangUpWaitsForTheCarrierToDrop) {
  Answer(ModemPeer::Hayes);
  modem.link = port.Link();
  modem.SetResponseWait(2000);
  // A call in progress is set up by hand, with the flag and the carrier, instead of dialling.
  modem.dialed = 1;
  lines->cd = true;
  prefs.report_modem_traffic = 1;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(modem.HangUp(), 0) << console.Text();
  long took = ElapsedMs(start);
  EXPECT_GE(took, 1490) << "500 ms, +++, 1000 ms";
  EXPECT_LT(took, 4000);
  EXPECT_EQ(modem.dialed, 0);
  // The escape has no CR of its own, so the peer sees +++ATH0 as a single line, and its rule finds
  // ATH inside it and drops the carrier.
  EXPECT_EQ(peer->Raw(), "+++ATH0\r");
  EXPECT_TRUE(console.Has("~+++~~ATH0\\x0D")) << "pause characters are echoed too:\n" << console.Text();
  EXPECT_TRUE(console.Has("OK\\x0D")) << console.Text();
}

TEST_F(ModemTest, CarrierThatStaysIsWarnedAbout) {
  Answer([](const std::string&, SimulatedLineState&) { return std::string("\r\nOK\r\n"); });
  modem.link = port.Link();
  modem.SetResponseWait(2000);
  // Without the escape and its pauses, the time measured is almost wholly the wait of about 5 s
  // for the carrier.
  modem.modem_hangup = "ATH0";
  lines->cd = true;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(modem.vekHangUp(), GCPP_ERROR);
  long took = ElapsedMs(start);
  EXPECT_GE(took, 4900);
  EXPECT_LT(took, 8000);
  EXPECT_TRUE(console.Has("warning: Didn't hang up (vekModem::vekHangUp)"));
  EXPECT_EQ(modem.busy, 0);
}

TEST_F(ModemTest, ResetAndInitializeReportFailures) {
  Answer(ModemPeer::Hayes);
  modem.SetResponseWait(2000);
  ASSERT_EQ(modem.ModemInit(port), 0);
  modem.dialed = 1;
  EXPECT_EQ(modem.Reset(true), 0);
  EXPECT_EQ(modem.dialed, 0);
  EXPECT_EQ(modem.Initialize(), 0);
  peer.reset();
  Answer([](const std::string&, SimulatedLineState&) { return std::string(); });
  modem.SetResponseWait(300);
  EXPECT_EQ(modem.Initialize(), -1);
  EXPECT_TRUE(console.Has("error: Did not see OK message from modem while trying to initialize modem"));
  // With false the caller gets the GCPP code, not -1.
  EXPECT_EQ(modem.Reset(false), GCPP_NO_OK);
}

TEST_F(ModemTest, ModemFollowsThePortWhenItReopens) {
  Answer(ModemPeer::Hayes);
  modem.SetResponseWait(2000);
  ASSERT_EQ(modem.ModemInit(port), 0);
  port.com_port = 3;
  // The second terminal must exist before PortInit, which opens it as COM3 and replaces the link
  // the modem was attached to.
  PtyPair other(3);
  ASSERT_EQ(port.PortInit(), 0);
  EXPECT_EQ(modem.Link(), port.Link()) << "no dangling link after the port reopened";
}
