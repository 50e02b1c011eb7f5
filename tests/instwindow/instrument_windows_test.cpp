// SPDX-License-Identifier: GPL-3.0-or-later
// Instrument windows on the simulator, headless: polling, TCP/IP connect, the panel, the screen
// picture, the terminal and the timers.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "app/modem_actions.h"
#include "base/clock.h"
#include "instwindow/record_commands.h"
#include "links/modem.h"
#include "session/record_loading.h"
#include "windows_fixture.h"

namespace {

// Runs instrument windows against simulated instruments on a serial line or a TCP/IP end and
// checks them as a user would drive them, with keys, menu commands and answers to questions.
// Line() or AddTcp supplies the instruments, then Poll or CmTcpConnect opens a window for each
// address that answers, and the test acts on what WindowsOpen() lists. Traffic with the
// instruments goes on beside the window thread, so results are awaited with WaitUntil; answers in
// ask are queued before the key or command that raises the question.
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
  // Polling again keeps the windows open and skips their addresses.
  Poll({5, 9, 3, -1});
  EXPECT_EQ(WindowsOpen().size(), 2u);
  EXPECT_EQ(WithCaption("NOx"), nox);
  // The count covers windows opened by this run: 5 and 9 are skipped and 3 has no instrument,
  // which leaves 0.
  EXPECT_EQ(Status(), "Found 0 instruments");
}

// A TCP/IP window does not stop a polling run on the serial line.
TEST_F(Windows, PollingTheSerialLineWithATcpWindowOpen) {
  sim::InstrumentChoice c;
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("co-family", &c, &error));
  sim::NetEndpoint* end = simulator.AddTcp(c);
  ASSERT_NE(end, nullptr);
  prefs.tcpip_addr = "127.0.0.1:" + std::to_string(end->port());
  prefs.tcpip_enable = 1;
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return Status().rfind("Found", 0) == 0; }, 30000));
  ASSERT_EQ(WindowsOpen().size(), 1u);
  // Just the preference goes off; the TCP/IP window stays open, which is the state the polling run
  // has to cope with.
  prefs.tcpip_enable = 0;
  Line("nox:5");
  Poll({5, -1});
  EXPECT_EQ(WindowsOpen().size(), 2u);
  EXPECT_FALSE(console.Has("Please close all instruments before polling."));
}

TEST_F(Windows, YesToCancelPollingStopsBeforeTheNextAddress) {
  Line("nox:5");
  std::vector<int> list;
  // None of the addresses 10 to 39 has an instrument, so no window opens and the run lasts long
  // enough to be cancelled in the middle.
  for (int a = 10; a < 40; a++) list.push_back(a);
  list.push_back(-1);
  RunPolling(frame.get(), list);
  // The status prefix fits addresses 10 to 19, so the cancel falls within the first third of the
  // list even if a few go by unseen.
  ASSERT_TRUE(WaitUntil([&] { return Status().rfind("Polling 1", 0) == 0; }));
  CancelPolling();  // what Yes to "Cancel polling?" does
  ASSERT_TRUE(WaitUntil([] { return !polling_flag; }, 30000));
  EXPECT_TRUE(console.Has("Polling aborted!\nDone.\n")) << console.Text();
  EXPECT_EQ(Status(), "Found 0 instruments");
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
  // The expected picture is taken from the instrument directly, without passing through the window
  // or the line.
  const std::string pixels = sim::UnpackScreen(simulator.Instruments()[0]->PackedScreen());
  ASSERT_EQ(pixels.size(), 19200u);
  int differ = 0;
  for (int y = 0; y < kScreenHeight; y++)
    for (int x = 0; x < kScreenWidth; x++) {
      // Each byte holds four pixels, leftmost in the top bits: x = 5 lies in byte 1 of its row,
      // shifted right by 6 - 2 = 4.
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
  // An empty text would make the later comparison pass on the first screen read, whatever the key
  // did.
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
  QLineEdit* input = terminal->Input();
  QTest::keyClicks(input, "program no");
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return terminal->Text().count('\n') >= 2; }));
  const QString text = terminal->Text();
  EXPECT_TRUE(text.startsWith(prompt + "program no\n")) << text.toStdString();
  EXPECT_TRUE(input->text().isEmpty());
}

// Only what the user typed is sent: the output is read-only, and Up and Down walk the commands
// sent before.
TEST_F(Windows, TheTerminalSendsOnlyItsInputLineAndKeepsAHistory) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  w->ToggleConsole();
  auto* terminal = w->findChild<vekTerminal*>("134");
  auto* output = terminal->findChild<QPlainTextEdit*>("136");
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->isReadOnly());
  QLineEdit* input = terminal->Input();
  // Sends one line and waits until the output has grown by two lines, echo and answer, so that the
  // next command does not overlap with it.
  auto send = [&](const char* command) {
    const int lines = static_cast<int>(terminal->Text().count('\n'));
    QTest::keyClicks(input, command);
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return terminal->Text().count('\n') >= lines + 2; }));
  };
  send("program no");
  send("set mode remote");
  // Keys in the output change nothing in it.
  const QString before = terminal->Text();
  QTest::keyClicks(output, "o coef 1.000");
  QTest::keyClick(output, Qt::Key_Return);
  EXPECT_EQ(terminal->Text(), before);
  // Up brings back the last command, then the one before; Down goes forward to the line being typed.
  QTest::keyClicks(input, "draft");
  QTest::keyClick(input, Qt::Key_Up);
  EXPECT_EQ(input->text(), "set mode remote");
  QTest::keyClick(input, Qt::Key_Up);
  EXPECT_EQ(input->text(), "program no");
  // Two commands were sent, so the third Up has nothing older to show and stays on the first.
  QTest::keyClick(input, Qt::Key_Up);
  EXPECT_EQ(input->text(), "program no");
  // From the oldest entry the first Down gives set mode remote, the second the unsent draft, which
  // was kept while the history was shown.
  QTest::keyClick(input, Qt::Key_Down);
  QTest::keyClick(input, Qt::Key_Down);
  EXPECT_EQ(input->text(), "draft");
  QTest::keyClick(input, Qt::Key_Up);
  QTest::keyClick(input, Qt::Key_Up);
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return terminal->Text().count(terminal->Prompt() + "program no\n") == 2; }));
  EXPECT_EQ(terminal->History(), (QStringList{"program no", "set mode remote", "program no"}));
}

// Esc asks before a window goes, wherever the focus is inside it; No keeps it.
TEST_F(Windows, EscAsksFromEveryFocus) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  w->ToggleConsole();
  vekMDIChild* child = frame->Client()->Children()[0];
  // The key is sent to the MDI frame, the instrument window and three widgets inside it, to show
  // that Esc reaches the same question from each.
  QWidget* places[] = {child, w, w->findChild<QWidget*>("137"), w->findChild<QWidget*>("136"),
                       w->findChild<QPushButton*>("125")};
  for (QWidget* place : places) {
    ASSERT_TRUE(place);
    SCOPED_TRACE(place->objectName().toStdString() + " " + place->metaObject()->className());
    ask.boxes.clear();
    ask.box_answers = {IDNO};
    QTest::keyClick(place, Qt::Key_Escape);
    // One box, not two: the key must not be handled again by a parent after a child has asked.
    ASSERT_EQ(ask.boxes.size(), 1u);
    EXPECT_NE(ask.boxes[0].text.find("Close instrument window?"), std::string::npos);
    EXPECT_EQ(WindowsOpen().size(), 1u);
  }
  ask.box_answers = {IDYES};
  QTest::keyClick(child, Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return WindowsOpen().empty(); }));
}

// Plain letters act as menu accelerators only where they cannot be typing.
TEST_F(Windows, PlainLettersNeverActInATextFieldOrTheTerminal) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  w->ToggleConsole();
  frame->activateWindow();
  QApplication::setActiveWindow(frame.get());
  const uint32_t before = prefs.inst_refresh_interval;
  for (const char* id : {"137", "136"}) {
    QWidget* field = w->findChild<QWidget*>(id);
    field->setFocus();
    ask.prompts.clear();
    // An accelerator would run Set Timer, which asks for a number through ask, so an empty prompts
    // list shows the letter was left alone.
    QTest::keyClick(field, 't');  // Set Timer's letter
    EXPECT_TRUE(ask.prompts.empty()) << id;
  }
  EXPECT_EQ(prefs.inst_refresh_interval, before);
}

TEST_F(Windows, SetTimerRefusesOutOfRangeAndSizeChangeKeepsTheInstrument) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  // CmSetTimer and CmResize are given just the frame, so the window they act on is made the active
  // one.
  frame->Client()->setActiveSubWindow(frame->Client()->Children()[0]);
  // 4 is refused while typing; the dialog stays until 5.
  ask.input_answers = {"4", "abc", "5"};
  CmSetTimer(frame.get());
  // 4 is below the range and abc is no number; each brings a message box, and the third answer, 5,
  // ends the dialog.
  ASSERT_EQ(ask.boxes.size(), 2u);
  EXPECT_EQ(ask.boxes[0].text, "The refresh interval must be 0 or a number from 5 to 60000 (sec).");
  EXPECT_EQ(prefs.inst_refresh_interval, 5u);
  EXPECT_EQ(WindowsOpen()[0]->refresh_interval, 5u);

  CmResize(frame.get(), 3603);  // Large
  // The window is looked up anew on each turn, and the count is tested before index 0 is used, as
  // the list may be empty in between.
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1 && WindowsOpen()[0]->Size() == vekLarge; }));
  vekInstDialog* w = WindowsOpen()[0];
  EXPECT_EQ(w->Address(), 0x80 | 5);
  EXPECT_TRUE(w->Caption().ends_with(" ID=5"));
}

// A size change for an instrument that does not answer costs no window.
TEST_F(Windows, ASizeChangeThatFindsNoAnswerKeepsTheWindow) {
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
  frame->Client()->setActiveSubWindow(frame->Client()->Children()[0]);
  sim::Faults silent;
  silent.silent = true;
  simulator.Instruments()[0]->SetFaults(silent);
  CmResize(frame.get(), 3603);  // Large
  // Nothing about the window changes when the instrument is silent, so the console message is the
  // sign that the attempt is over.
  ASSERT_TRUE(WaitUntil([&] { return console.Has("did not answer: its window keeps its size."); })) << console.Text();
  ASSERT_EQ(WindowsOpen().size(), 1u);
  EXPECT_EQ(WindowsOpen()[0], w);
  EXPECT_EQ(w->Size(), vekMedium);
  // Once it answers, the same command changes the size.
  simulator.Instruments()[0]->SetFaults(sim::Faults{});
  CmResize(frame.get(), 3603);
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1 && WindowsOpen()[0]->Size() == vekLarge; }));
}

TEST_F(Windows, RefreshOnTheTimerAndKeepAliveOverTcpip) {
  sim::InstrumentChoice c;
  std::string error;
  ASSERT_TRUE(sim::ParseInstrumentChoice("nox", &c, &error));
  sim::NetEndpoint* end = simulator.AddTcp(c);
  ASSERT_NE(end, nullptr);
  const std::string log = dir.File("frames.log");
  // The log is opened before the connection and so holds its traffic too; later checks compare
  // with a count taken beforehand.
  ASSERT_TRUE(simulator.log().Open(log));
  prefs.tcpip_addr = "127.0.0.1:" + std::to_string(end->port());
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return WindowsOpen().size() == 1; }, 30000));
  vekInstDialog* w = WindowsOpen()[0];
  // Rereads the log on each call, as the frames are still being written; stepping by one character
  // finds every occurrence.
  auto count = [&](const std::string& what) {
    const std::string text = dir.Read("frames.log");
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  };
  const size_t program_nos = count("Program No");
  // 61 ticks without screen or values traffic: the next idle turn asks "Program No".
  w->EnableRefreshTimer(0);
  // EvTimer is called directly so the test need not wait a minute, and with the period at 0 no
  // refresh comes between to reset the count.
  for (int i = 0; i < 61; i++) w->EvTimer();
  ASSERT_TRUE(WaitUntil([&] { return count("Program No") > program_nos; }));
  // A refresh period that has come round reads the screen.
  const size_t screens = count("Screen");
  w->EnableRefreshTimer(5);
  // With 4 ticks counted of a period of 5, the next EvTimer completes it.
  w->refresh_count = 4;
  w->EvTimer();
  ASSERT_TRUE(WaitUntil([&] { return count("Screen") > screens; }));
}
// Two downloads at once on two connections: Yes to one window's "Cancel fetching records?" ends
// that window's download only; the other's file gets every record.
TEST_F(Windows, CancellingOneWindowsDownloadLeavesTheOthersWhole) {
  TcpInstruments("nox", 2);
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return Status().rfind("Found", 0) == 0; }, 30000));
  ASSERT_EQ(WindowsOpen().size(), 2u);
  vekInstDialog* a = WindowsOpen()[0];
  vekInstDialog* b = WindowsOpen()[1];
  ASSERT_TRUE(WaitUntil([&] { return !a->Busy() && !b->Busy(); }, 20000));
  const auto load = [&](vekInstDialog* w, const char* file) {
    LoadRequest request;
    request.start_rec = 200;
    request.length = 200;
    request.long_recs = true;
    request.save = true;
    request.filename = dir.File(file);
    vekRecordCommands::Of(w)->LoadRecords(request);
  };
  load(b, "b.dat");
  load(a, "a.dat");
  ask.box_answers = {IDYES};
  // The same key that closes an idle window asks here about the download, as a is loading; the
  // queued Yes is used within the call.
  QTest::keyClick(a, Qt::Key_Escape);
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_NE(ask.boxes[0].text.find("Cancel fetching records?"), std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return !a->loading && !b->loading; }, 60000));
  const auto rows = [&](const char* file) {
    const std::string text = dir.Read(file);
    return std::count(text.begin(), text.end(), '\n');
  };
  const RecordSet* b_rows = b->RecordsCopy(true);
  ASSERT_NE(b_rows, nullptr);
  EXPECT_EQ(b_rows->count, 200u);
  // Line ends are counted, and the file may hold header lines besides the 200 records, so this is
  // a lower bound.
  EXPECT_GE(rows("b.dat"), 200);
  const RecordSet* a_rows = a->RecordsCopy(true);
  // The cancel can fall before any rows were stored, so a missing copy is accepted as well as a
  // short one.
  EXPECT_TRUE(!a_rows || a_rows->count < 200u);
  EXPECT_LT(rows("a.dat"), rows("b.dat"));
}

// Exit with the modem's line busy: the window thread only asks; the line's thread cuts its wait
// short and hangs up, and the program's end waits for that a bounded time.
TEST_F(Windows, TheHangUpAtExitIsAJobOnTheLine) {
  vekModem modem;
  the_modem = &modem;
  // Written by the job on the queue's thread and read here, hence atomic.
  std::atomic<bool> waiting{false};
  std::atomic<long> waited_ms{0};
  queue.Post([&](const JobContext&) {
    waiting = true;
    const auto begin = std::chrono::steady_clock::now();
    // The job holds the line for a nominal 30 seconds; the limits below are far under that, so the
    // test passes only if the sleep is cut short.
    SleepMs(30000);  // a dial waiting for its carrier
    waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  });
  ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
  const auto begin = std::chrono::steady_clock::now();
  ModemHangUp();
  const auto asked_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  // The calling thread must come back at once although the line is still occupied; the hang-up is
  // left pending behind the waiting job.
  EXPECT_LT(asked_ms, 1000);
  EXPECT_TRUE(HangUpPending());
  // Drain also makes sure that the waiting job has ended and written waited_ms; before that its 0
  // would pass the next check for no reason.
  ASSERT_TRUE(queue.Drain(10000));
  EXPECT_LT(waited_ms, 10000);
  EXPECT_TRUE(WaitUntil([&] { return console.Has("Hanging up . . ."); })) << console.Text();
  the_modem = nullptr;
}

}  // namespace
