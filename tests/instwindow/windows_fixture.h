// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument windows' test fixture: a main frame, the serial line's exchange queue, the
// socket manager and the simulator, headless.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "app/icons.h"
#include "app/instrument_commands.h"
#include "app/main_frame.h"
#include "app/mdi.h"
#include "app/polling_commands.h"
#include "base/run_state.h"
#include "instrument/inst.h"
#include "instrument/inst_titles.h"
#include "instwindow/inst_dialog.h"
#include "instwindow/terminal.h"
#include "links/port.h"
#include "links/sock_manager.h"
#include "session/exchange_queue.h"
#include "settings/preferences.h"
#include "sim_screen.h"
#include "sim_simulator.h"
#include "test_support.h"


class Windows : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // Long enough for a simulator slowed by a busy machine; dead addresses cost this each.
    prefs.inst_timeout = 1000;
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
  // `n` simulated instruments of one kind on TCP/IP, in the address list TCP Connect uses.
  void TcpInstruments(const char* kind, int n) {
    std::string addresses;
    for (int i = 0; i < n; ++i) {
      sim::InstrumentChoice c;
      std::string error;
      ASSERT_TRUE(sim::ParseInstrumentChoice(kind, &c, &error)) << error;
      sim::NetEndpoint* end = simulator.AddTcp(c);
      ASSERT_NE(end, nullptr);
      addresses += "127.0.0.1:" + std::to_string(end->port()) + " ";
    }
    prefs.tcpip_addr = addresses;
  }
  std::vector<vekInstDialog*> WindowsOpen() { return frame->Client()->InstrumentWindows(); }
  // One full window of an analyser at address 5 on the serial line, or null.
  vekInstDialog* OpenFullWindow() {
    prefs.inst_dialog_size = vekFull;
    Line("nox:5");
    Poll({5, -1});
    return WindowsOpen().size() == 1 ? WindowsOpen()[0] : nullptr;
  }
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

