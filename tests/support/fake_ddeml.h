// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data service without a bus: the program's server on a transport that tests drive by hand.
#include <QCoreApplication>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dataservice/dde_server.h"
#include "dataservice/dde_strings.h"

struct FakeDDEMLState {
  int init_error = 0;
  bool service_ok = true;
  // Advise loops the fake holds: conversation, topic, item.
  std::vector<std::tuple<HCONV, HSZ, HSZ>> loops;
  struct Advised {
    HCONV conv;
    std::string topic, item;
    std::optional<std::string> text;
    std::thread::id thread;
  };
  std::vector<Advised> advised;
};

class FakeDDEML : public TDDEML {
 public:
  FakeDDEML(TDDEServer& server, FakeDDEMLState& state) : server_(server), state_(state) {}
  int Initialize() override { return state_.init_error; }
  bool RegisterService(HSZ) override { return state_.service_ok; }
  void UnregisterService(HSZ) override {}
  void Uninitialize() override {}
  void PostAdvise(HSZ topic, HSZ item) override {
    for (auto [conv, t, i] : state_.loops) {
      if (t != topic || i != item) continue;
      TDDEReply r = server_.Callback(XTYP_ADVREQ, CF_TEXT, conv, topic, item);
      state_.advised.push_back({conv, DdeStrings().Text(topic), DdeStrings().Text(item), r.data,
                                std::this_thread::get_id()});
    }
  }

 private:
  TDDEServer& server_;
  FakeDDEMLState& state_;
};

// The program's server on the fake transport for as long as it lives.
class FakeService {
 public:
  explicit FakeService(bool start = true) {
    SetDDEMLFactory([this](TDDEServer& s) { return std::make_unique<FakeDDEML>(s, state); });
    if (start) TDDEServer::Start();
  }
  ~FakeService() {
    TDDEServer::Stop();
    SetDDEMLFactory(nullptr);
  }
  TDDEServer& server() { return *TDDEServer::Existing(); }

  // One transaction with texts for handles.
  TDDEReply Send(unsigned type, const std::string& topic, const std::string& item, unsigned format = CF_TEXT,
                 HCONV conv = 1) {
    HSZ t = DdeStrings().Create(topic), i = DdeStrings().Create(item);
    TDDEReply r = server().Callback(type, format, conv, t, i);
    DdeStrings().Free(t);
    DdeStrings().Free(i);
    return r;
  }
  std::optional<std::string> Request(const std::string& topic, const std::string& item, unsigned format = CF_TEXT) {
    return Send(XTYP_REQUEST, topic, item, format).data;
  }
  bool Connect(const std::string& service, const std::string& topic) {
    HSZ t = DdeStrings().Create(topic), s = DdeStrings().CreateExact(service);
    const bool accepted = server().Callback(XTYP_CONNECT, CF_TEXT, 0, t, s).value != 0;
    DdeStrings().Free(t);
    DdeStrings().Free(s);
    return accepted;
  }
  // An advise loop of conversation `conv` as the transport would keep it → accepted.
  bool StartAdvise(HCONV conv, const std::string& topic, const std::string& item) {
    if (!Send(XTYP_ADVSTART, topic, item, CF_TEXT, conv).value) return false;
    state.loops.emplace_back(conv, DdeStrings().Create(topic), DdeStrings().Create(item));
    return true;
  }
  void StopAdvise(HCONV conv, const std::string& topic, const std::string& item) {
    Send(XTYP_ADVSTOP, topic, item, CF_TEXT, conv);
    for (auto it = state.loops.begin(); it != state.loops.end(); ++it) {
      auto [c, t, i] = *it;
      if (c == conv && DdeNamesEqual(DdeStrings().Text(t), topic) && DdeNamesEqual(DdeStrings().Text(i), item)) {
        DdeStrings().Free(t);
        DdeStrings().Free(i);
        state.loops.erase(it);
        return;
      }
    }
  }
  // Lets the queued advises reach the fake, until `n` have arrived or time is up.
  bool WaitAdvised(size_t n, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (state.advised.size() < n && QCoreApplication::instance() && std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return state.advised.size() >= n;
  }
  // Runs what is queued for the service's thread by now.
  void Settle() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  void DropLoops() {
    for (auto [c, t, i] : state.loops) {
      DdeStrings().Free(t);
      DdeStrings().Free(i);
    }
    state.loops.clear();
  }

  FakeDDEMLState state;
};
