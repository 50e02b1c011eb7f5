// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "base/messages.h"
#include "links/port.h"
#include "links/serial.h"
#include "serial_pty.h"
#include "test_support.h"

namespace {
// Exercises a serial port object against a pseudo-terminal whose far end the test itself plays,
// sending bytes and reading back what the port wrote. Modem lines and line errors come from a
// shared simulated state, and messages are checked in the captured console text, which accumulates
// over a test. The port starts closed, so each test sets its preferences and port fields first and
// then calls Open. PortInit serves for the first opening, for new settings and for recovery after
// a failure, which is why several tests call it repeatedly.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ASSERT_TRUE(pty.ok());
  }
  void TearDown() override { ResetGlobals(); }
  // A failed ASSERT leaves only this helper; the calling test runs on.
  void Open() { ASSERT_EQ(port.PortInit(), 0) << console.Text(); }

  std::shared_ptr<SimulatedLineState> state = std::make_shared<SimulatedLineState>();
  // Comes before the port so that the simulated lines exist when it opens and outlive it.
  SimulatedLinesScope scope{state};
  PtyPair pty{2};
  ConsoleCapture console;
  vekPort port{2, 9600, 8, 1, 'N', 0};
};
}  // namespace

TEST_F(PortTest, PortInitOpensOnceAndReappliesSettings) {
  Open();
  EXPECT_TRUE(port.port_open);
  EXPECT_TRUE(port.link_open);
  EXPECT_EQ(port.open_port, 2);
  ASSERT_NE(port.Link(), nullptr);
  EXPECT_NE(port.data_format, nullptr);
  EXPECT_NE(port.line_status, nullptr);
  // The address identifies the device object: an unchanged pointer after the second Open shows
  // that the new baud rate was applied without reopening.
  SerialDevice* first = port.device.get();
  port.baud = 19200;
  Open();
  EXPECT_EQ(port.device.get(), first) << "the same port is not reopened";
}

TEST_F(PortTest, ComNumbersOutsideOneToEightOpenCom1ButRememberTheValue) {
  PtyPair com1(1);
  vekPort p(9);
  ASSERT_EQ(p.PortInit(), 0) << console.Text();
  EXPECT_EQ(p.device->path(), com1.slave_path);
  // The number asked for is kept, not the 1 actually opened. PortInit compares like with like next
  // time, 9 with 9, and leaves the device open.
  EXPECT_EQ(p.open_port, 9);
  SerialDevice* first = p.device.get();
  ASSERT_EQ(p.PortInit(), 0);
  EXPECT_EQ(p.device.get(), first);
}

TEST_F(PortTest, DebugTraceNamesTheHandshake) {
  // Must be set before Open, because the lines checked below are printed while the port opens.
  prefs.debug_flag = 1;
  // A value without a name is traced as unknown and still opens, unlike the 3 in the next test,
  // which is refused.
  port.hand_shake = 7;
  Open();
  EXPECT_TRUE(console.Has("vekPort::PortInit() com_port: 2  baud: 9600  data: 8  stop: 1  parity N  hs: unknown"));
  EXPECT_TRUE(console.Has("Calling HandShake (link_open: 1, hand_shake: unknown)"));
  EXPECT_TRUE(console.Has("Entered vekSerial constructor"));
  EXPECT_TRUE(console.Has("Set rx buffer size 28000"));
  EXPECT_EQ(port.Link()->rx_size, 28000);
  EXPECT_EQ(port.Link()->xoff_limit, 128);
  EXPECT_EQ(port.Link()->xon_limit, 7000);
}

TEST_F(PortTest, FailuresAreReportedAndTheNextPortInitRecovers) {
  struct Case {
    long baud;
    int hand_shake;
    const char* message;
  } cases[] = {
      {1234, 0, "error: Used an unsupported baudrate setting while trying to set port parameters."},
      {9600, 3, "error: Bad handshaking mode requested while trying to set handshake style."},
  };
  for (const auto& c : cases) {
    port.baud = c.baud;
    port.hand_shake = c.hand_shake;
    EXPECT_EQ(port.PortInit(), -1);
    EXPECT_TRUE(console.Has(c.message)) << console.Text();
    // The two flags part here: the device itself did open, but its settings were refused, so the
    // link is not usable. In the second round the device is already open from the first.
    EXPECT_TRUE(port.port_open);
    EXPECT_FALSE(port.link_open);
    port.baud = 9600;
    port.hand_shake = 0;
    Open();
    EXPECT_TRUE(port.link_open);
  }
  EXPECT_TRUE(console.Has("Linux serial devices have no DTR/DSR flow control"));
}

TEST_F(PortTest, DeviceThatCannotBeOpenedIsExplained) {
  vekPort other(2);
  Open();
  // The fixture's port holds the same device, and a second opening is refused while it does.
  EXPECT_EQ(other.PortInit(), -1);
  EXPECT_TRUE(console.Has("error: Failed to open COM2 (port)."));
  EXPECT_TRUE(console.Has(pty.slave_path + " is in use by another program."));
  EXPECT_FALSE(other.port_open);
  EXPECT_EQ(other.open_port, -1);

  // The variable names the device for COM3. The checks up to unsetenv are EXPECTs, so a failure
  // cannot leave it set for later tests.
  setenv("TAVOX_COM3", "/nonexistent/ttyX", 1);
  vekPort missing(3);
  EXPECT_EQ(missing.PortInit(), -1);
  EXPECT_TRUE(console.Has("error: Failed to open COM3 (port)."));
  EXPECT_TRUE(console.Has("There is no serial device /nonexistent/ttyX (COM3)"));
  unsetenv("TAVOX_COM3");
}

TEST_F(PortTest, GetStringStopsAtTerminatorCountOrDeadline) {
  Open();
  char buf[64];
  pty.Send("12.5 ppm\r rest");
  // Eight characters and the CR, which is counted and stored; the space and "rest" stay queued for
  // the calls below.
  EXPECT_EQ(port.GetString(buf, 60, '\r', 1000), 9);
  EXPECT_STREQ(buf, "12.5 ppm\r");

  pty.Send("\xFF\xFE");
  EXPECT_EQ(port.GetString(buf, 1, -1, 1000), 1) << "count 1 returns after one byte";
  EXPECT_EQ(buf[0], ' ');
  // Take exactly what is left ("rest" and the two bytes): the pseudo-terminal hands bytes over
  // asynchronously, so a flush after a pause may leave some behind on a busy machine.
  EXPECT_EQ(port.ReadRequiredLength(reinterpret_cast<uint8_t*>(buf), 6, 1000), 6);
  pty.Send("\x01\xFFZ");
  // Reads 0x01 and the terminator 0xFF, leaving Z for the next read.
  EXPECT_EQ(port.GetString(buf, 60, -1, 1000), 2) << "-1 is the byte 0xFF";
  EXPECT_EQ(port.ReadRequiredLength(reinterpret_cast<uint8_t*>(buf), 1, 1000), 1);
  EXPECT_EQ(buf[0], 'Z');

  std::thread slow([&] {
    pty.Send("par");
    SleepMs(150);
    pty.Send("tial");
  });
  auto start = std::chrono::steady_clock::now();
  prefs.debug_flag = 1;
  // The pieces arrive about 150 ms apart, but neither holds a CR and 60 characters are never
  // reached, so only the 400 ms deadline ends the call. The result is the error code, not the 7
  // bytes received.
  EXPECT_EQ(port.GetString(buf, 60, '\r', 400), GCPP_TIMEOUT);
  long took = ElapsedMs(start);
  // Joined before the checks, so the sender is finished whatever they find.
  slow.join();
  EXPECT_STREQ(buf, "partial") << "the partial reply is kept";
  EXPECT_GE(took, 390);
  EXPECT_LT(took, 1500) << "one deadline for the whole call";
  EXPECT_TRUE(console.Has("debug: DoGetString returning GCPP_TIMEOUT on character 7"));
}

TEST_F(PortTest, TrafficIsEchoedWhenAsked) {
  Open();
  prefs.report_inst_traffic = 1;
  // PutString adds a line feed: ten characters become eleven bytes.
  EXPECT_EQ(port.PutString("program no"), 11);
  EXPECT_EQ(pty.Receive(1000, 11), "program no\n");
  pty.Send("Model 41i\r");
  char buf[64];
  EXPECT_EQ(port.GetString(buf, 60, '\r', 1000), 10);
  EXPECT_TRUE(console.Has("program no\n"));
  // The echo spells out a CR as \x0D, while the line feed above is shown as it is.
  EXPECT_TRUE(console.Has("Model 41i\\x0D"));
  prefs.report_inst_traffic = 0;
  EXPECT_EQ(port.PutString(nullptr), 0);
  EXPECT_EQ(port.PutChar(0x86), 0);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(port.WriteBytes(bytes, 3), 3);
  // Just four bytes arrive, one from PutChar and three from WriteBytes: the null string sent
  // nothing, not even its line feed. PutChar reports success as 0, WriteBytes the number of bytes.
  EXPECT_EQ(pty.Receive(1000, 4), "\x86\x01\x02\x03");
}

TEST_F(PortTest, ReadRequiredLengthWaitsForAllBytesOrGivesUp) {
  Open();
  std::thread parts([&] {
    pty.Send("ab");
    SleepMs(100);
    pty.Send("cdef");
  });
  uint8_t buf[8] = {};
  EXPECT_EQ(port.ReadRequiredLength(buf, 5, 1000), 5);
  parts.join();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abcde");
  auto start = std::chrono::steady_clock::now();
  // Of the six bytes sent, only f is left, so a request for five can never be filled and gives -1
  // when time runs out.
  EXPECT_EQ(port.ReadRequiredLength(buf, 5, 200), -1);
  long took = ElapsedMs(start);
  EXPECT_GE(took, 190);
  EXPECT_LT(took, 1500);
}

TEST_F(PortTest, FlushesDropQueuedBytesAndRefuseAClosedPort) {
  // These calls come before Open on purpose: each refuses a closed port with -1 and a message of
  // its own.
  EXPECT_EQ(port.FlushRx(), -1);
  EXPECT_TRUE(console.Has("error: Attempting to flush RX buffer on an unopened port."));
  EXPECT_EQ(port.FlushTx(), -1);
  EXPECT_TRUE(console.Has("error: Attempting to flush TX buffer on an unopened port."));
  EXPECT_EQ(port.ToggleRts(), -1);
  EXPECT_TRUE(console.Has("error: Attempting to toggle RTS on an unopened port."));
  EXPECT_EQ(port.ToggleDtr(), -1);
  EXPECT_TRUE(console.Has("error: Attempting to toggle DTR on an unopened port."));
  EXPECT_EQ(port.SendBreak(true), -1);
  EXPECT_TRUE(console.Has("error: Attempting to send a break to an unopened port."));
  EXPECT_EQ(port.LineStatusReport(), -1);
  EXPECT_TRUE(console.Has("error: Trying to take status of unopened port."));

  Open();
  prefs.report_inst_traffic = 1;
  // The length is given because the text holds a zero byte, at which a plain literal would end: 3
  // + 1 + 5 = 9.
  pty.Send(std::string("old\0reply", 9));
  // A flush drops only what has arrived, so all nine bytes must be in first.
  ASSERT_TRUE(WaitUntil([&] { return port.Link()->RxCount() == 9; }, 10000));
  EXPECT_EQ(port.FlushRx(), 0);
  EXPECT_EQ(port.Link()->RxCount(), 0);
  // Flushing echoes the bytes it discards when traffic is reported.
  EXPECT_TRUE(console.Has("oldreply")) << "zero bytes are not echoed";
  EXPECT_EQ(port.FlushTx(), 0);
}

TEST_F(PortTest, UtilitiesDriveTheLines) {
  Open();
  EXPECT_EQ(port.LineStatusReport(), 0);
  EXPECT_TRUE(console.Has("Lines: CD 0  RTS 1  CTS 0  DTR 1  DSR 0,  Errors: none")) << console.Text();
  EXPECT_EQ(port.ToggleRts(), 0);
  EXPECT_TRUE(console.Has("Setting RTS to 0"));
  EXPECT_FALSE(state->rts);
  EXPECT_EQ(port.ToggleDtr(), 0);
  EXPECT_TRUE(console.Has("Setting DTR to 0"));
  // A second toggle raises DTR again, while RTS stays at 0; the full status line further down
  // relies on both.
  EXPECT_EQ(port.ToggleDtr(), 0);
  EXPECT_TRUE(console.Has("Setting DTR to 1"));
  EXPECT_EQ(port.SendBreak(true), 0);
  EXPECT_TRUE(console.Has("Break sent"));
  EXPECT_EQ(state->breaks, 1);
  // Compared with a count taken here, since the toggles above may already have been counted as
  // drops.
  int drops = state->dtr_drops;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.PulseDtr(), 0);
  EXPECT_GE(ElapsedMs(start), 190);
  EXPECT_EQ(state->dtr_drops, drops + 1);
  EXPECT_TRUE(state->dtr);

  state->cd = state->cts = state->dsr = true;
  state->errors = LINE_RX_OVERFLOW | LINE_OVERRUN | LINE_BREAK | LINE_PARITY;
  EXPECT_EQ(port.LineStatusReport(), 0);
  EXPECT_TRUE(console.Has("Lines: CD 1  RTS 0  CTS 1  DTR 1  DSR 1,  Errors: RX overflow  RX overrun  break  parity error"))
      << console.Text();
  state->errors = LINE_BREAK;
  EXPECT_EQ(port.LineStatusReport(), 0);
  // Each error name is followed by two spaces, the last one included.
  EXPECT_TRUE(console.Has("DSR 1,  Errors: break  \n"));
  EXPECT_EQ(port.CarrierDetect(), 1);
}

TEST_F(PortTest, LineThatGoesAwayIsReportedAndReopenedByPortInit) {
  Open();
  pty.CloseMaster();
  char buf[16];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port.GetString(buf, 10, '\r', 2000), GCPP_READ_ERROR);
  // A lost line ends the read at once instead of using up its 2000 ms.
  EXPECT_LT(ElapsedMs(start), 1000);
  EXPECT_TRUE(console.Has("the serial line " + pty.slave_path + " has closed or gone away"));

  // Takes over number 2, perhaps with another device path. PortInit has to reopen although the
  // port number is unchanged, because the old link is lost.
  PtyPair again(2);  // the adapter is back, perhaps under another name
  Open();
  EXPECT_FALSE(port.Link()->Lost());
  again.Send("ok\r");
  EXPECT_EQ(port.GetString(buf, 10, '\r', 1000), 3);
}

namespace {
// Counts occurrences, overlapping ones included, as the search resumes one character after each
// hit: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}
}  // namespace

// A device unplugged while nothing is read: the status shows it, the loss is told once by the
// device's name, and a reconnect says which device failed and why.
TEST_F(PortTest, DeviceGoneWhileIdleIsNoticedOnceAndNamed) {
  Open();
  pty.CloseMaster();
  const std::string gone = "the serial line " + pty.slave_path + " has closed or gone away";
  // The report still succeeds on a lost device; the loss shows in its text, not in its result.
  EXPECT_EQ(port.LineStatusReport(), 0);
  EXPECT_TRUE(console.Has("Errors: device gone")) << console.Text();
  EXPECT_FALSE(console.Has("Errors: none"));
  EXPECT_EQ(port.LineStatusReport(), 0);
  EXPECT_EQ(Count(console.Text(), gone), 1u) << console.Text();

  // No new terminal has taken the number, so PortInit tries to reopen and fails there, before any
  // settings are applied.
  EXPECT_EQ(port.PortInit(), -1);
  EXPECT_TRUE(console.Has("Failed to open COM2 (port)."));
  EXPECT_TRUE(console.Has(pty.slave_path)) << console.Text();
  EXPECT_FALSE(console.Has("System call failed while trying to set port parameters."));
}

TEST_F(PortTest, SettingsThatFailOnAGoneDeviceSayWhichAndWhy) {
  Open();
  pty.CloseMaster();
  // PortData applies the settings to the device already open and does not try to reopen it, so the
  // failure carries the device path and the system's own reason.
  EXPECT_EQ(port.PortData(), -1);
  EXPECT_TRUE(console.Has("System call failed while trying to set port parameters of " + pty.slave_path +
                          ": Input/output error."))
      << console.Text();
  EXPECT_TRUE(console.Has("the serial line " + pty.slave_path + " has closed or gone away"));
}
