// Instrument windows on the simulator, headless: polling, TCP/IP connect, the panel, the screen
// picture, the terminal and the timers.
#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace {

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
