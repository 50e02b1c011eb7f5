// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own vekInst talking to a simulator started in this process, on any link.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/console_store.h"
#include "instrument/inst.h"
#include "instrument/rec_parse.h"
#include "links/esc8832.h"
#include "links/port.h"
#include "links/tcpip.h"
#include "settings/preferences.h"
#include "sim_simulator.h"
#include "test_support.h"

// Starts a simulator inside the test process and connects the program's own vekInst to it by
// serial line, TCP/IP or logger, so that tests run the real link code. SimTarget builds that chain
// in its constructor and takes it down in its destructor, Messages collects what the program
// reports meanwhile, and InstQuery lets the record parsers ask the same instrument for its date.
// SimTarget sets the globals prefs and the_port, so one must be gone before the next is built.
enum class Via { kSerial, kTcp, kLogger };

inline const char* ViaName(Via v) { return v == Via::kSerial ? "Serial" : v == Via::kTcp ? "Tcp" : "Logger"; }

// Every message of the program while it lives.
class Messages {
 public:
  Messages() : previous_(console_store) { console_store = &store_; }
  ~Messages() { console_store = previous_; }
  bool Has(const std::string& part) const {
    // Searched line by line, so a text that runs over two lines is not found.
    for (int i = 0; i < store_.ShownLines(); i++)
      if (std::string(store_.Line(i)).find(part) != std::string::npos) return true;
    return false;
  }

 private:
  ConsoleStore store_;
  ConsoleStore* previous_;
};

// A simulator with one instrument (and others beside it on shared links) and a vekInst
// connected to it.
class SimTarget {
 public:
  static constexpr int kCom = 7;

  // `choice` is the instrument under test; `neighbours` share its serial line or logger.
  SimTarget(Via via, const std::string& choice, std::vector<std::string> neighbours = {}, unsigned timeout_ms = 1500)
      : via_(via) {
    // Comes before the settings below, which it would otherwise wipe out.
    ResetGlobals();
    prefs.inst_timeout = timeout_ms;
    prefs.tcpip_enable = via == Via::kTcp;
    prefs.esc8832_enable = via == Via::kLogger;
    prefs.esc8832_ip_addr = "127.0.0.1";
    std::string error;
    sim::InstrumentChoice s;
    EXPECT_TRUE(sim::ParseInstrumentChoice(choice, &s, &error)) << error;
    // The instrument under test goes first, because Instruments().at(0) is taken as `instrument`
    // at the end.
    std::vector<sim::InstrumentChoice> all{s};
    for (const std::string& n : neighbours) {
      sim::InstrumentChoice other;
      EXPECT_TRUE(sim::ParseInstrumentChoice(n, &other, &error)) << error;
      all.push_back(other);
    }
    inst = std::make_unique<vekInst>();
    inst->pause_ms = 5;
    switch (via) {
      case Via::kSerial: {
        sim::SerialLine* line = simulator.AddSerial(all);
        EXPECT_NE(line, nullptr) << simulator.error();
        // ASSERT cannot be used in a constructor, so the failure is recorded and the constructor
        // left early; `instrument` is then null.
        if (!line) return;
        path = line->path();
        // Points COM 7 at the simulator's terminal through TAVOX_COM7, which has to be set before
        // the port is opened.
        setenv(("TAVOX_COM" + std::to_string(kCom)).c_str(), path.c_str(), 1);
        port = std::make_unique<vekPort>(kCom, 9600);
        the_port = port.get();
        EXPECT_EQ(port->PortInit(), 0);
        // A line address is sent with the high bit set, so "co:7" gives 0x87; 0 means no address.
        inst->address = s.address ? 0x80 | s.address : 0;
        break;
      }
      case Via::kTcp: {
        // Takes only the instrument under test: neighbours have no effect over TCP/IP.
        sim::NetEndpoint* end = simulator.AddTcp(s);
        EXPECT_NE(end, nullptr) << simulator.error();
        if (!end) return;
        tcp_port = end->port();
        // -1 stands for no line address at all, as the connection itself picks the instrument.
        inst->address = -1;
        inst->ip_address = "127.0.0.1:" + std::to_string(tcp_port);
        inst->tcp->pause_ms = 5;
        inst->tcp->reply_wait_ms = static_cast<int>(timeout_ms);
        EXPECT_EQ(inst->tcp->SetAddress("127.0.0.1", tcp_port), 0);
        EXPECT_EQ(inst->tcp->Connect(), 0);
        break;
      }
      case Via::kLogger: {
        sim::NetEndpoint* end = simulator.AddLogger(all);
        EXPECT_NE(end, nullptr) << simulator.error();
        if (!end) return;
        tcp_port = end->port();
        inst->esc->pause_ms = 5;
        inst->esc->timeout_ms = static_cast<int>(timeout_ms);
        EXPECT_EQ(inst->esc->SetLogger("127.0.0.1", tcp_port), 0);
        EXPECT_EQ(inst->esc->Connect(), 0);
        inst->address = 0x80 | s.address;
        break;
      }
    }
    instrument = simulator.Instruments().at(0);
  }

  // The order matters: the link is closed and the vekInst destroyed while the port still exists,
  // the_port is cleared before the port it points to is deleted, and the simulator stops last.
  ~SimTarget() {
    if (inst) inst->Transport().CloseInst();
    inst.reset();
    the_port = nullptr;
    port.reset();
    simulator.Stop();
    unsetenv(("TAVOX_COM" + std::to_string(kCom)).c_str());
    ResetGlobals();
  }

  // One exchange with retry on checksum errors and reports on: 0, -1, -2 or a link code.
  int Send(const std::string& command, bool retry = true) {
    return inst->SendCommandAndRead(command.c_str(), retry, true, true, true);
  }
  // Cuts line ends from the end only; those inside stay, because layout replies have several
  // lines.
  std::string Value() {
    std::string v = inst->ResponseValue(true);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
    return v;
  }
  // "Program No" as the window sends it, then the parse.
  int Identify() {
    if (inst->SendCommand("Program No") < 0) return -802;
    int r = inst->ReadResponse(true, true, true);
    // Only a timeout ends here. After another read error the parse still judges what is in the
    // buffer.
    if (r == GCPP_TIMEOUT_CODE) return r;
    return inst->ParseProgramNo(inst->ResponseValue(true));
  }
  static constexpr int GCPP_TIMEOUT_CODE = -802;

  Via via_;
  TempWorkDir dir;
  sim::Simulator simulator;
  std::shared_ptr<sim::Instrument> instrument;
  std::unique_ptr<vekPort> port;
  std::unique_ptr<vekInst> inst;
  std::string path;
  // Stays 0 on the serial link.
  uint16_t tcp_port = 0;
};

// The parsers' questions answered by the instrument itself.
class InstQuery : public RecQuery {
 public:
  explicit InstQuery(vekInst& inst) : inst_(inst) {}
  int Init() override { return InitRecordSets(inst_.srec, inst_.lrec, inst_.erec); }
  // Uses the second reply buffer (false), since the records being parsed still lie in the main
  // one.
  int QueryDate(std::string& value) override {
    int r = inst_.SendCommand("Date");
    if (r >= 0) r = inst_.ReadResponse(false, false, false);
    value = inst_.ResponseValue(false);
    return r;
  }
  // Nothing to do, as the tests read the record sets themselves.
  void RowsAdded(RecordSet&, unsigned, unsigned) override {}
  // Hands this object over as the one to ask, so it must outlive the parsing.
  RecParseEnv Env() { return RecParseEnv{*this, inst_.base_year, inst_.separator}; }

 private:
  vekInst& inst_;
};
