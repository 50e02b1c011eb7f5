// SPDX-License-Identifier: GPL-3.0-or-later
// An instrument window whose line goes away and comes back: "disconnected" meanwhile, the line
// opened or connected again, the window refreshing again.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <QLabel>
#include <QLayout>

#include "child_process.h"
#include "instwindow/line_watch.h"
#include "session/exchange_queue.h"
#include "windows_fixture.h"

namespace {
// A TCP/IP instrument whose connection drops: the window says "disconnected" instead of closing or
// erroring every tick, reconnects, and refreshes again; one message each way.
TEST_F(Windows, DroppedConnectionIsRetriedAndTheWindowResumes) {
  sim::InstrumentChoice c;
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("nox", &c, &error));
  sim::NetEndpoint* end = simulator.AddTcp(c);
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(simulator.log().Open(dir.File("frames.log")));
  const std::string address = "127.0.0.1:" + std::to_string(end->port());
  prefs.tcpip_addr = address;
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1; }, 30000));
  vekInstDialog* w = WindowsOpen()[0];
  const QWidget* banner = w->findChild<QWidget*>("disconnected");
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->isVisible());
  auto remote_modes = [&] {
    const std::string log = dir.Read("frames.log");
    int n = 0;
    for (size_t at = log.find("Set Mode Remote"); at != std::string::npos; at = log.find("Set Mode Remote", at + 1))
      n++;
    return n;
  };
  const int remote_at_start = remote_modes();
  EXPECT_GE(remote_at_start, 1);

  sim::Faults faults;
  faults.drop = 1;
  simulator.Instruments()[0]->SetFaults(faults);
  w->EnableRefreshTimer(5);
  w->refresh_count = 4;
  w->EvTimer();
  ASSERT_TRUE(WaitUntil([&] { return w->Line().Shown(); })) << console.Text();
  EXPECT_TRUE(banner->isVisible());
  ASSERT_EQ(WindowsOpen().size(), 1u);

  // The ticks bring the connection back; the tick after that refreshes again.
  ASSERT_TRUE(WaitUntil([&] {
    w->EvTimer();
    return !w->Line().Away();
  })) << console.Text();
  const size_t screens = dir.Read("frames.log").size();
  w->refresh_count = 4;
  w->EvTimer();
  EXPECT_FALSE(banner->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return dir.Read("frames.log").size() > screens && w->Line().Shown() == false; }));
  EXPECT_EQ(WindowsOpen().size(), 1u);
  // The instrument is put in remote mode again, as a new window does.
  EXPECT_TRUE(WaitUntil([&] { return remote_modes() > remote_at_start; })) << dir.Read("frames.log");
  const std::string text = console.Text();
  EXPECT_NE(text.find("the connection to " + address + " is lost"), std::string::npos) << text;
  EXPECT_EQ(text.find("is lost"), text.rfind("is lost")) << text;
  EXPECT_NE(text.find("Connected to " + address + " again."), std::string::npos) << text;
  EXPECT_EQ(text.find("closing instrument Dialog"), std::string::npos) << text;
}

// A TCP/IP instrument whose simulator stops: the window greys what it shows and says since when,
// the badge stands beside the title (not over the maker's name), and the status bar names the
// link's state and its last exchange.
TEST_F(Windows, AStoppedInstrumentsWindowIsGreyedWithTheTimeOfItsLastReading) {
  prefs.inst_dialog_size = vekFull;
  frame->resize(1280, 1024);
  TcpInstruments("nox", 1);
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1; }, 30000));
  vekInstDialog* w = WindowsOpen()[0];
  auto* links = frame->statusBar()->findChild<QLabel*>("links");
  ASSERT_NE(links, nullptr);
  frame->Client()->Tick();
  EXPECT_TRUE(links->text().contains(": connected, last exchange ")) << links->text().toStdString();
  auto* display = w->findChild<QWidget*>("123");
  auto* values = w->findChild<QWidget*>("itemsScroller");
  ASSERT_TRUE(display && values);
  EXPECT_EQ(display->graphicsEffect(), nullptr);

  w->EnableRefreshTimer(1);
  simulator.Stop();
  // Refreshes come due; none brings values back, so what is shown greys with its age.
  ASSERT_TRUE(WaitUntil([&] {
    w->refresh_count = 0;
    w->EvTimer();
    return w->Line().Greyed();
  }, 40000)) << console.Text();
  ASSERT_EQ(WindowsOpen().size(), 1u);
  const std::string last = w->Line().LastRead();
  auto* age = w->findChild<QLabel*>("lastRead");
  ASSERT_NE(age, nullptr);
  EXPECT_TRUE(age->isVisible());
  EXPECT_EQ(age->text().toStdString(), "last read " + last);
  EXPECT_NE(display->graphicsEffect(), nullptr);
  EXPECT_NE(values->graphicsEffect(), nullptr);
  // The badge has its place in the heading beside the title, not over the maker's name.
  auto* banner = w->findChild<QLabel*>("disconnected");
  auto* maker = w->findChild<QLabel*>("121");
  ASSERT_TRUE(banner && maker);
  EXPECT_EQ(banner->parentWidget(), maker->parentWidget());
  EXPECT_GE(maker->parentWidget()->layout()->indexOf(banner), 0);
  frame->Client()->Tick();
  EXPECT_TRUE(links->text().contains(QString::fromStdString(", last exchange " + last))) << links->text().toStdString();
  EXPECT_FALSE(links->text().contains(": connected")) << links->text().toStdString();
  const QByteArray shots = qgetenv("TAVOX_FIT_SHOTS");
  if (!shots.isEmpty()) w->window()->grab().save(QString::fromUtf8(shots) + "/fit-disconnected-offscreen.png");
}
}  // namespace

namespace {
// Two pseudo-terminals joined by socat under fixed names, as a USB adapter with an instrument
// behind it appears under its by-id name: ending socat unplugs both, starting it again plugs them
// in under the same names (other ptys behind them).
class Cable {
 public:
  Cable(std::string program_end, std::string instrument_end)
      : program_end_(std::move(program_end)), instrument_end_(std::move(instrument_end)) {}
  ~Cable() { Unplug(); }
  bool Plug() {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      EndWithParent(parent, SIGTERM);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, 2);
      const std::string a = "PTY,raw,echo=0,link=" + program_end_, b = "PTY,raw,echo=0,link=" + instrument_end_;
      execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid_ > 0 && WaitUntil([&] { return access(program_end_.c_str(), F_OK) == 0 && access(instrument_end_.c_str(), F_OK) == 0; });
  }
  void Unplug() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string program_end_, instrument_end_;
  pid_t pid_ = -1;
};

// The serial line's device goes away under an open window and comes back under the same name:
// the window shows "disconnected", the line opens again with its settings, the window refreshes.
TEST_F(Windows, UnpluggedSerialAdapterIsOpenedAgainWhenItIsBack) {
  std::filesystem::create_directories(dir.path() + "serial/by-id");
  const std::string adapter = dir.path() + "serial/by-id/usb-Acme_USB_Serial_A1-if00-port0";
  Cable cable(adapter, dir.path() + "instrument-end");
  ASSERT_TRUE(cable.Plug());
  std::vector<sim::InstrumentChoice> nox(1);
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("nox:5", &nox[0], &error));
  ASSERT_NE(simulator.AddSerial(nox, dir.path() + "instrument-end"), nullptr) << simulator.error();
  port = std::make_unique<vekPort>(1, 9600);
  port->device_path = adapter;
  the_port = port.get();
  ASSERT_EQ(port->PortInit(), 0) << console.Text();
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  const QWidget* banner = w->findChild<QWidget*>("disconnected");
  ASSERT_NE(banner, nullptr);

  cable.Unplug();
  w->EnableRefreshTimer(5);
  w->refresh_count = 4;
  w->EvTimer();
  ASSERT_TRUE(WaitUntil([&] {
    w->EvTimer();
    return w->Line().Shown();
  })) << console.Text();
  EXPECT_TRUE(banner->isVisible());
  for (int i = 0; i < 5; i++) w->EvTimer();  // no device: nothing is tried, nothing is said
  // Whatever the ticks queued has run and what it said has arrived before the device is back.
  ASSERT_TRUE(WaitUntil([&] { return !serial_queue || !serial_queue->Busy(); }));

  ASSERT_TRUE(cable.Plug());
  ASSERT_TRUE(sim::ParseInstrumentChoice("nox:5", &nox[0], &error));
  ASSERT_NE(simulator.AddSerial(nox, dir.path() + "instrument-end"), nullptr) << simulator.error();
  ASSERT_TRUE(WaitUntil([&] {
    w->EvTimer();
    return !w->Line().Shown();
  })) << console.Text();
  EXPECT_FALSE(banner->isVisible());
  ASSERT_EQ(WindowsOpen().size(), 1u);
  ASSERT_TRUE(simulator.log().Open(dir.File("frames.log")));
  ASSERT_TRUE(WaitUntil([&] { return dir.Read("frames.log").find("Screen") != std::string::npos; })) << console.Text();
  const std::string text = console.Text();
  EXPECT_EQ(text.find("gone away"), text.rfind("gone away")) << text;
  EXPECT_NE(text.find("gone away"), std::string::npos) << text;
  EXPECT_EQ(text.find("is open again."), text.rfind("is open again.")) << text;
  EXPECT_NE(text.find("is open again."), std::string::npos) << text;
  EXPECT_EQ(WindowsOpen().size(), 1u);
}
}  // namespace
