// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QStatusBar>
#include <optional>

#include "settings/directory.h"
#include "../links/modem_peer.h"
#include "app/connection_commands.h"
#include "app/main_frame.h"
#include "base/run_state.h"
#include "links/modem.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "session/exchange_queue.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {
// Runs the connect and dial commands on a frame whose line is a pseudo-terminal, with the port,
// modem, socket manager and queue of the fixture put in the program's globals. The commands answer
// through a callback, which Connect() and Dial() wait for and return as an optional, so an answer
// that never came differs from false. Tests then compare that answer with the console text, the
// status bar and the modem's fields.
class Connection : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    the_port = &port;
    the_modem = &modem;
    sock_manager = &sockets;
    serial_queue = &queue;
    location_line.com_port = 2;
    location_line.baud = 9600;
    prefs.directory_entry = "Lab";
    frame = std::make_unique<vekMainFrame>(true);
  }
  void TearDown() override {
    // The queue is stopped while the frame and the line objects still exist; the frame goes before
    // the pointers are cleared, so its destructor still finds them set.
    queue.Stop();
    serial_queue = nullptr;
    frame.reset();
    the_port = nullptr;
    the_modem = nullptr;
    sock_manager = nullptr;
  }
  std::string Status() { return frame->statusBar()->currentMessage().toStdString(); }

  TempWorkDir dir;
  ScriptedQuestions ask;
  PtyPair pty{2};
  ConsoleCapture console;
  vekPort port;
  vekModem modem;
  vekSockManager sockets;
  std::unique_ptr<vekMainFrame> frame;
  ExchangeQueue queue{"test line"};

  // Connects and waits for the line's job and what follows it on the window thread.
  std::optional<bool> Connect() {
    std::optional<bool> result;
    ConnectLocation(frame.get(), [&](bool connected) { result = connected; });
    // This wait also ends when the queue goes idle without an answer; the next one gives a late
    // callback a last, shorter chance.
    WaitUntil([&] { return result.has_value() || !queue.Busy(); });
    WaitUntil([&] { return result.has_value(); }, 500);
    return result;
  }
  std::optional<bool> Dial() {
    std::optional<bool> result;
    DialNumber(frame.get(), false, [&](bool connected) { result = connected; });
    WaitUntil([&] { return result.has_value(); });
    // The answer can come before the queue is done; waiting for it here lets the closing console
    // lines arrive before a test reads them.
    WaitUntil([&] { return !queue.Busy(); });
    return result;
  }
};

TEST_F(Connection, SerialLocationWithoutModem) {
  EXPECT_EQ(true, Connect());
  EXPECT_TRUE(console.Has("Initializing Port (COM2 9600, 8, 1, N, none) . . .\nDone.\n")) << console.Text();
  EXPECT_EQ("Connected to Lab", Status());
  EXPECT_TRUE(port.link_open);
}

TEST_F(Connection, PortThatCannotOpen) {
  setenv("TAVOX_COM2", "/nonexistent/ttyQ", 1);
  EXPECT_EQ(false, Connect());
  EXPECT_EQ("Not connected.", Status());
  EXPECT_FALSE(port.link_open);
}

TEST_F(Connection, ModemInitialisedThenDialTimesOutAndHangsUp) {
  auto lines = std::make_shared<SimulatedLineState>();
  SimulatedLinesScope scope(lines);
  // Answers every command but never finds a carrier.
  ModemPeer peer(pty, lines, [](const std::string& line, SimulatedLineState&) {
    // rfind at position 0 is a prefix test: "ATDT5550100" gets NO CARRIER, every other command OK,
    // so initialising succeeds and only dialling fails.
    return line.rfind("ATD", 0) == 0 ? std::string("\r\nNO CARRIER\r\n") : std::string("\r\nOK\r\n");
  });
  location_line.modem_flag = true;
  // False here means not connected yet: the modem is initialised, and the status line sends the
  // user on to dialling.
  EXPECT_EQ(false, Connect());
  EXPECT_EQ(1, modem.installed);
  EXPECT_EQ("Use Comm|Dial command to complete connection.", Status());

  prefs.modem_dial_timeout = 1;
  prefs.dial_number = "5550100";
  EXPECT_EQ(false, Dial());
  EXPECT_FALSE(dialing_flag);
  EXPECT_TRUE(console.Has("error: Timeout -- No Connection!\nHanging up . . .\n")) << console.Text();
  EXPECT_TRUE(console.Text().ends_with("Done.\n")) << console.Text();
  EXPECT_NE(std::string::npos, peer.Raw().find("ATDT5550100"));
}

TEST_F(Connection, AutodialConnects) {
  auto lines = std::make_shared<SimulatedLineState>();
  SimulatedLinesScope scope(lines);
  ModemPeer peer(pty, lines, ModemPeer::Hayes);
  location_line.modem_flag = true;
  prefs.autodial = 1;
  prefs.dial_number = "5550100";
  EXPECT_EQ(true, Connect());
  EXPECT_TRUE(console.Has("Connected.\n")) << console.Text();
  EXPECT_EQ("Connected to Lab", Status());
  EXPECT_EQ(1, modem.dialed);
}

TEST_F(Connection, CancelledNumberDialogDialsNothing) {
  int runs = 0;
  // The static pointer lets a lambda without captures reach the local counter.
  static int* counter;
  counter = &runs;
  SetDialRunner([](vekMainFrame*, std::function<void(int)> done) {
    ++*counter;
    done(6);
  });
  CmDial(frame.get());
  SetDialRunner(nullptr);
  EXPECT_EQ(0, runs);
  EXPECT_EQ("Enter the phone number to dial (max 30 digits).", ask.prompts.back());
  EXPECT_EQ("Not Connected.", Status());
  EXPECT_FALSE(dialing_flag);
}
}  // namespace
