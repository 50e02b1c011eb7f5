// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "base/messages.h"
#include "instrument/inst.h"
#include "links/esc8832.h"
#include "links/link_loss.h"
#include "links/port.h"
#include "links/serial.h"
#include "links/serial_kit.h"
#include "links/tcpip.h"
#include "session/line_return.h"
#include "sim_simulator.h"
#include "../links/serial_pty.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

class LineReturn : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    prefs.debug_flag = 0;
    fs::create_directories(dir.path() + "dev/serial/by-id");
    port.baud = 9600;
    port.device_path = stable;
  }
  void TearDown() override { ResetGlobals(); }
  // What udev does when the adapter appears: the same stable name, whichever pty it is now.
  void Plug(const PtyPair& pty) {
    fs::remove(stable);
    fs::create_symlink(pty.slave_path, stable);
  }
  TempWorkDir dir;
  std::string stable = dir.path() + "dev/serial/by-id/usb-Acme_USB_Serial_A1-if00-port0";
  ConsoleCapture console;
  vekPort port{2};
};

// Unplugged: told once however often the line is used meanwhile. Plugged in again under the same
// stable name (another pty behind it): the line opens with its settings, told once, and talks.
TEST_F(LineReturn, SerialLineOpensAgainWhenTheSameDeviceIsBack) {
  PtyPair first;
  ASSERT_TRUE(first.ok());
  Plug(first);
  port.baud = 19200;
  ASSERT_EQ(port.PortInit(), 0) << console.Text();
  LinkLoss& loss = SerialLineLoss();
  EXPECT_FALSE(loss.Lost());

  first.CloseMaster();
  fs::remove(stable);
  char buf[16];
  for (int i = 0; i < 3; ++i) EXPECT_LT(port.GetString(buf, 10, '\r', 500), 0);
  EXPECT_EQ(port.PutString("NO"), GCPP_WRITE_ERROR);
  EXPECT_TRUE(loss.Lost());
  EXPECT_EQ(stable, loss.What());
  EXPECT_EQ(1u, Count(console.Text(), "closed or gone away")) << console.Text();  // lines wrap at 127
  EXPECT_FALSE(SerialDevicePresent(stable.c_str()));

  PtyPair second(3);
  ASSERT_TRUE(second.ok());
  Plug(second);
  EXPECT_TRUE(SerialDevicePresent(stable.c_str()));
  ASSERT_TRUE(loss.ClaimAttempt());
  EXPECT_FALSE(loss.ClaimAttempt());  // one attempt at a time, however many windows ask
  EXPECT_EQ(ReopenSerialLine(port, loss), 0) << console.Text();
  EXPECT_FALSE(loss.Lost());
  EXPECT_FALSE(loss.ClaimAttempt());  // nothing to do: the line is open
  EXPECT_EQ(1u, Count(console.Text(), "is open again.")) << console.Text();
  EXPECT_EQ(19200, port.baud);

  second.Send("ok\r");
  EXPECT_EQ(port.GetString(buf, 10, '\r', 2000), 3);
  EXPECT_STREQ("ok\r", buf);
  EXPECT_EQ(port.PutString("NO"), 3);
  EXPECT_EQ("NO\n", second.Receive(2000, 3));
}

// A stable name that is back before its device opens (udev still setting its group) costs no
// message: the attempt fails quietly and a later one opens the line.
TEST_F(LineReturn, DeviceThatDoesNotOpenYetFailsQuietly) {
  PtyPair first;
  Plug(first);
  ASSERT_EQ(port.PortInit(), 0) << console.Text();
  first.CloseMaster();
  char buf[16];
  EXPECT_LT(port.GetString(buf, 10, '\r', 500), 0);
  LinkLoss& loss = SerialLineLoss();
  ASSERT_TRUE(loss.Lost());

  fs::remove(stable);
  fs::create_symlink(dir.path() + "dev/ttyUSB9", stable);  // points at nothing yet
  const size_t before = console.Text().size();
  ASSERT_TRUE(loss.ClaimAttempt());
  EXPECT_EQ(ReopenSerialLine(port, loss), -1);
  EXPECT_TRUE(loss.Lost());
  EXPECT_EQ(std::string::npos, console.Text().find("Failed to open", before)) << console.Text();
}
}  // namespace

namespace {
// A TCP/IP instrument and one behind a logger: a dropped connection is connected again and the
// instrument answers; a peer that is gone fails the attempt without a message.
TEST(NetworkReturn, DroppedConnectionsAreConnectedAgainQuietly) {
  ResetGlobals();
  prefs.debug_flag = 0;
  for (const bool logger : {false, true}) {
    SCOPED_TRACE(logger ? "logger" : "TCP/IP");
    ConsoleCapture console;
    sim::Simulator simulator;
    sim::InstrumentChoice choice;
    std::string error;
    ASSERT_TRUE(sim::ParseInstrumentChoice(logger ? "nox:1" : "nox", &choice, &error)) << error;
    sim::NetEndpoint* end = logger ? simulator.AddLogger({choice}) : simulator.AddTcp(choice);
    ASSERT_NE(end, nullptr) << simulator.error();
    vekInst::Setup setup;
    setup.pause_ms = 5;
    setup.timeout = 1000;
    setup.link = logger ? vekInst::Setup::Link::kEsc8832 : vekInst::Setup::Link::kTcpip;
    vekInst inst(setup);
    if (logger) {
      inst.address = 0x80 | 1;
      ASSERT_EQ(inst.esc->SetLogger("127.0.0.1", end->port()), 0);
      ASSERT_EQ(inst.esc->Connect(), 0);
    } else {
      inst.address = -1;
      inst.tcp->reply_wait_ms = 1000;
      ASSERT_EQ(inst.tcp->SetAddress("127.0.0.1", end->port()), 0);
      ASSERT_EQ(inst.tcp->Connect(), 0);
    }
    ASSERT_EQ(inst.SendCommandAndRead("Program No", false, true, true, true), 0) << console.Text();

    sim::Faults drop;
    drop.drop = 1;
    simulator.Instruments()[0]->SetFaults(drop);
    EXPECT_NE(inst.SendCommandAndRead("Program No", false, false, true, true), 0);
    LinkLoss loss;
    ASSERT_TRUE(loss.MarkLost("127.0.0.1"));
    ASSERT_TRUE(loss.ClaimAttempt());
    EXPECT_EQ(ReconnectNetworkLink(inst, loss), 0) << console.Text();
    EXPECT_FALSE(loss.Lost());
    EXPECT_TRUE(console.Has("Connected to 127.0.0.1 again.")) << console.Text();
    EXPECT_EQ(inst.SendCommandAndRead("Program No", false, true, true, true), 0) << console.Text();

    simulator.Stop();
    ASSERT_TRUE(loss.MarkLost("127.0.0.1"));
    ASSERT_TRUE(loss.ClaimAttempt());
    const size_t before = console.Text().size();
    EXPECT_EQ(ReconnectNetworkLink(inst, loss), -1);
    EXPECT_TRUE(loss.Lost());
    EXPECT_EQ(console.Text().find("error:", before), std::string::npos) << console.Text();
  }
}
}  // namespace
