// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's data service on the test's private session bus, with one instrument topic.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bus_client.h"
#include "dataservice/bus/bus_service.h"
#include "dataservice/dde_server.h"
#include "instrument/inst.h"
#include "instrument/item_texts.h"
#include "private_bus.h"
#include "settings/preferences.h"
#include "test_support.h"

// Runs the data service on a private session bus for tests, with one instrument whose item texts a
// test can change through the public strings here. SetUp starts the server, AddInstrument fills
// and registers the topic, and TearDown drops the instrument before it stops the server.
class Texts : public vekItemTexts {
 public:
  std::string ItemNamesText(const RecordSet&) override { return names; }
  std::string ItemValuesText(const RecordSet&) override { return values; }
  std::string names = "NO\tNO2";
  std::string values = "1.5\t2.5";
};

class BusService : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    ASSERT_FALSE(PrivateSessionBus().empty()) << "no dbus-daemon to run a private bus";
    // The factory has to be in place before Start, which would otherwise not use the private bus.
    SetDDEMLFactory(SessionBusDDEML());
    TDDEServer::Start();
    ASSERT_TRUE(TDDEServer::Running());
    ASSERT_TRUE(ask.boxes.empty());
  }
  void TearDown() override {
    inst.reset();
    TDDEServer::Stop();
    SetDDEMLFactory(nullptr);
  }
  // An instrument topic with six long records.
  void AddInstrument(const char* name) {
    inst = std::make_unique<vekInst>();
    inst->base_year = 2024;
    RecordSet& l = inst->lrec;
    l.aformat = "%s %s %f %d";
    l.max_data = 2;
    l.titles = {"NO", "CO"};
    ParseOldFormat(l);
    std::string rows;
    // Row 3, for example, reads "12:03 03-15-24 3.5 7": two strings, a float and an integer, as
    // aformat lists them.
    for (int i = 0; i < 6; ++i) rows += "12:0" + std::to_string(i) + " 03-15-24 " + std::to_string(i) + ".5 7\n";
    ASSERT_EQ(inst->ParseRecResponse(l, rows.c_str(), 6, false), 6);
    inst->PublishSnapshot();  // as the download's job does when it ends
    // The instrument is given the address of a fixture member; inst is declared after texts and so
    // is destroyed first.
    inst->SetItemTexts(&texts);
    ASSERT_TRUE(inst->RegisterTopic(name));
  }
  size_t Conversations() {
    return static_cast<TDDEBusService*>(TDDEServer::Existing()->transport())->ConversationCount();
  }

  TempWorkDir dir;
  ScriptedQuestions ask;
  Texts texts;
  std::unique_ptr<vekInst> inst;
};
