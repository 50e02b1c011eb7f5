// Instrument windows on the simulator, headless: polling, TCP/IP connect, the panel, the screen
// picture, the terminal and the timers.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/icons.h"
#include "app/instrument_commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/polling_commands.h"
#include "base/run_state.h"
#include "instrument/inst.h"
#include "instrument/inst_titles.h"
#include "instwindow/inst_dialog.h"
#include "instwindow/line_watch.h"
#include "instwindow/terminal.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "session/exchange_queue.h"
#include "settings/preferences.h"
#include "sim_screen.h"
#include "sim_simulator.h"
#include "test_support.h"

namespace {

class Windows : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    prefs.inst_timeout = 300;
    prefs.inst_dialog_size = vekMedium;
    vekInst::default_pause_ms = 5;
    serial_queue = &queue;
    sock_manager = &sockets;
    frame = std::make_unique<vekMainFrame>(true);
    frame->show();
  }
  void TearDown() override {
    frame.reset();
    queue.Stop();
    ExchangeQueue::ReapRetired(true);
    serial_queue = nullptr;
    sock_manager = nullptr;
    the_port = nullptr;
    vekInst::default_pause_ms = 150;
    simulator.Stop();
  }
  // A serial line with the given instruments, opened as the program's port.
  void Line(const std::string& list) {
    std::vector<sim::InstrumentChoice> all;
    std::string error;
    size_t i = 0;
    while (i <= list.size()) {
      size_t j = list.find(',', i);
      if (j == std::string::npos) j = list.size();
      sim::InstrumentChoice c;
      ASSERT_TRUE(sim::ParseInstrumentChoice(list.substr(i, j - i), &c, &error)) << error;
      all.push_back(c);
      i = j + 1;
    }
    sim::SerialLine* line = simulator.AddSerial(all);
    ASSERT_NE(line, nullptr) << simulator.error();
    port = std::make_unique<vekPort>(1, 9600);
    port->device_path = line->path();
    the_port = port.get();
    ASSERT_EQ(port->PortInit(), 0);
  }
  std::vector<vekInstDialog*> WindowsOpen() { return frame->Client()->InstrumentWindows(); }
  std::string Status() { return frame->statusBar()->currentMessage().toStdString(); }
  void Poll(const std::vector<int>& list) {
    RunPolling(frame.get(), list);
    ASSERT_TRUE(WaitUntil([] { return !polling_flag; }, 30000));
  }
  vekInstDialog* WithCaption(const std::string& start) {
    for (vekInstDialog* w : WindowsOpen())
      if (w->Caption().rfind(start, 0) == 0) return w;
    return nullptr;
  }

  TempWorkDir dir;
  ScriptedQuestions ask;
  ConsoleCapture console;
  ExchangeQueue queue{"serial line"};
  vekSockManager sockets;
  sim::Simulator simulator;
  std::unique_ptr<vekPort> port;
  std::unique_ptr<vekMainFrame> frame;
};

TEST_F(Windows, PollingKeepsTheWindowsOfTheAddressesThatAnswer) {
  Line("nox:5,o3-family:9");
  Poll({3, 5, 9, -1});
  ASSERT_EQ(WindowsOpen().size(), 2u);
  EXPECT_EQ(Status(), "Found 2 instruments");
  EXPECT_TRUE(console.Has("Polling for instruments (press Esc to abort) . . .")) << console.Text();
  vekInstDialog* nox = WithCaption("NOx");
  vekInstDialog* o3 = WithCaption("O3");
  ASSERT_TRUE(nox && o3) << WindowsOpen()[0]->Caption() << " / " << WindowsOpen()[1]->Caption();
  EXPECT_TRUE(nox->Caption().ends_with(" ID=5")) << nox->Caption();
  EXPECT_TRUE(o3->Caption().ends_with(" ID=9")) << o3->Caption();
  EXPECT_EQ(nox->Address(), 0x80 | 5);
  // The frames carry the icons of their instrument types.
  for (vekMDIChild* c : frame->Client()->Children())
    EXPECT_FALSE(c->windowIcon().cacheKey() == ResourceIcon(811).cacheKey());
  EXPECT_EQ(InstrumentIconId(o3->Model()), 810);
  // Polling again with windows open is refused.
  RunPolling(frame.get(), {5, -1});
  EXPECT_TRUE(console.Has("Please close all instruments before polling."));
}

TEST_F(Windows, YesToCancelPollingStopsBeforeTheNextAddress) {
  Line("nox:5");
  std::vector<int> list;
  for (int a = 10; a < 40; a++) list.push_back(a);
  list.push_back(-1);
  RunPolling(frame.get(), list);
  ASSERT_TRUE(WaitUntil([&] { return Status().rfind("Polling 1", 0) == 0; }));
  cancel_request = 1;  // what Yes to "Cancel polling?" sets
  ASSERT_TRUE(WaitUntil([] { return !polling_flag; }, 30000));
  EXPECT_TRUE(console.Has("Polling aborted!\nDone.\n")) << console.Text();
  EXPECT_EQ(Status(), "Found 0 instruments");
  EXPECT_EQ(cancel_request, 0);
}

TEST_F(Windows, TcpConnectKeepsTheAddressThatAnswers) {
  sim::InstrumentChoice c;
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("co-family", &c, &error));
  sim::NetEndpoint* end = simulator.AddTcp(c);
  ASSERT_NE(end, nullptr);
  // Nothing listens on the first address.
  prefs.tcpip_addr = "127.0.0.1:1  127.0.0.1:" + std::to_string(end->port());
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return Status().rfind("Found", 0) == 0; }, 30000));
  EXPECT_EQ(Status(), "Found 1 instrument");
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  EXPECT_TRUE(w->Caption().ends_with(" IP=127.0.0.1:" + std::to_string(end->port()))) << w->Caption();
  EXPECT_TRUE(w->OnTcpip());
  EXPECT_EQ(w->keepalive_count, 0);
}

TEST_F(Windows, RemoteScreenEqualsTheInstrumentsPicturePixelForPixel) {
  Line("o3-family:9");
  simulator.Instruments()[0]->PinClock(1781000000);  // values that stay put while both look
  Poll({9, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  const std::string pixels = sim::UnpackScreen(simulator.Instruments()[0]->PackedScreen());
  ASSERT_EQ(pixels.size(), 19200u);
  int differ = 0;
  for (int y = 0; y < kScreenHeight; y++)
    for (int x = 0; x < kScreenWidth; x++) {
      const int expected = (static_cast<uint8_t>(pixels[y * 80 + x / 4]) >> (6 - 2 * (x % 4))) & 3;
      if (ScreenPixel(w->Screen(), x, y) != expected) differ++;
    }
  EXPECT_EQ(differ, 0);
  const QImage image = ScreenQImage(w->Screen());
  EXPECT_EQ(image.pixel(0, 0), qRgb(kScreenPalette[ScreenPixel(w->Screen(), 0, 0)][0],
                                    kScreenPalette[ScreenPixel(w->Screen(), 0, 0)][1],
                                    kScreenPalette[ScreenPixel(w->Screen(), 0, 0)][2]));
}

TEST_F(Windows, KeyPressSendsItsCommandAndReadsTheScreenAgain) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  const std::string before = w->ScreenText();
  ASSERT_FALSE(before.empty());
  w->findChild<QPushButton*>("125")->click();  // MENU
  ASSERT_TRUE(WaitUntil([&] { return w->ScreenText() != before; }));
  EXPECT_NE(w->ScreenText().find("RANGE"), std::string::npos) << w->ScreenText();
}

TEST_F(Windows, TerminalRoundTrip) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  auto* terminal = w->findChild<vekTerminal*>("134");
  ASSERT_NE(terminal, nullptr);
  w->ToggleConsole();
  EXPECT_TRUE(terminal->isVisible());
  const QString prompt = terminal->Prompt();
  EXPECT_TRUE(prompt.endsWith(">"));
  QTest::keyClicks(terminal, "program no");
  QTest::keyClick(terminal, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return terminal->toPlainText().count(prompt) == 2; }));
  const QString text = terminal->toPlainText();
  EXPECT_TRUE(text.contains("program no\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(prompt)) << text.toStdString();
  // Backspace right after the prompt leaves it whole.
  QTest::keyClick(terminal, Qt::Key_Backspace);
  EXPECT_TRUE(terminal->toPlainText().endsWith(prompt));
}

TEST_F(Windows, SetTimerRefusesOutOfRangeAndSizeChangeKeepsTheInstrument) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  frame->Client()->setActiveSubWindow(frame->Client()->Children()[0]);
  ask.input_answers = {"4"};
  CmSetTimer(frame.get());
  EXPECT_TRUE(console.Has("error: Bad refresh interval: 4.  Must be 0 or in the range 5-60000.")) << console.Text();
  ask.input_answers = {"5"};
  CmSetTimer(frame.get());
  EXPECT_EQ(prefs.inst_refresh_interval, 5u);
  EXPECT_EQ(WindowsOpen()[0]->refresh_interval, 5u);

  CmResize(frame.get(), 3603);  // Large
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1 && WindowsOpen()[0]->Size() == vekLarge; }));
  vekInstDialog* w = WindowsOpen()[0];
  EXPECT_EQ(w->Address(), 0x80 | 5);
  EXPECT_TRUE(w->Caption().ends_with(" ID=5"));
}

TEST_F(Windows, RefreshOnTheTimerAndKeepAliveOverTcpip) {
  sim::InstrumentChoice c;
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("nox", &c, &error));
  sim::NetEndpoint* end = simulator.AddTcp(c);
  ASSERT_NE(end, nullptr);
  const std::string log = dir.File("frames.log");
  ASSERT_TRUE(simulator.log().Open(log));
  prefs.tcpip_addr = "127.0.0.1:" + std::to_string(end->port());
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1; }, 30000));
  vekInstDialog* w = WindowsOpen()[0];
  auto count = [&](const std::string& what) {
    const std::string text = dir.Read("frames.log");
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  };
  const size_t program_nos = count("Program No");
  // 61 ticks without screen or values traffic: the next idle turn asks "Program No".
  w->EnableRefreshTimer(0);
  for (int i = 0; i < 61; i++) w->EvTimer();
  ASSERT_TRUE(WaitUntil([&] { return count("Program No") > program_nos; }));
  // A refresh period that has come round reads the screen.
  const size_t screens = count("Screen");
  w->EnableRefreshTimer(5);
  w->refresh_count = 4;
  w->EvTimer();
  ASSERT_TRUE(WaitUntil([&] { return count("Screen") > screens; }));
}
}  // namespace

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
  const std::string text = console.Text();
  EXPECT_NE(text.find("the connection to " + address + " is lost"), std::string::npos) << text;
  EXPECT_EQ(text.find("is lost"), text.rfind("is lost")) << text;
  EXPECT_NE(text.find("Connected to " + address + " again."), std::string::npos) << text;
  EXPECT_EQ(text.find("closing instrument Dialog"), std::string::npos) << text;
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
    pid_ = fork();
    if (pid_ == 0) {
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
  QTest::qWait(50);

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
