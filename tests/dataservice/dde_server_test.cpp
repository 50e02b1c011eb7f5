// SPDX-License-Identifier: GPL-3.0-or-later
// The data service's core without a bus: registration, name rules, the dispatch of every
// transaction, the "System" topic and the way advises reach the service's thread.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "base/product.h"
#include "dataservice/dde_string.h"
#include "fake_ddeml.h"
#include "instrument/inst.h"
#include "settings/preferences.h"
#include "test_support.h"

namespace {

// A topic that answers every item with its name and accepts advise loops on "Live".
class EchoTopic : public TDDETopicHandler {
 public:
  ~EchoTopic() override { UnregisterTopic(); }
  std::optional<std::string> Request(unsigned format, HCONV, HSZ item) override {
    if (!item) return std::nullopt;
    return TextAnswer(format, item, "echo " + TDDEString(item).text());
  }
  std::optional<std::string> Advreq(unsigned format, HCONV, HSZ item, unsigned pending) override {
    pendings.push_back(pending);
    return TextAnswer(format, item, "advised " + std::to_string(++advises));
  }
  bool AdvStart(unsigned, HCONV, HSZ item) override { return TDDEString(item) == "Live"; }
  int AdvStop(unsigned, HCONV, HSZ) override { return 0; }
  int Poke(unsigned, HCONV, HSZ, const std::string& data) override {
    poked = data;
    return 7;
  }
  int XactComplete(unsigned, HCONV, HSZ, const std::optional<std::string>&, uint32_t, uint32_t) override {
    return 5;
  }
  int advises = 0;
  std::vector<unsigned> pendings;
  std::string poked;
};

class DdeServer : public testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    strings_before_ = DdeStrings().Size();
  }
  void TearDown() override { ResetGlobals(); }
  size_t strings_before_ = 0;
  ScriptedQuestions ask;
};

TEST_F(DdeServer, StartRegistersSystemAndStopLeavesNoHandles) {
  {
    FakeService service;
    EXPECT_TRUE(TDDEServer::Running());
    EXPECT_TRUE(service.server().registered());
    EXPECT_EQ(service.server().TopicNames(), std::vector<std::string>{"System"});
    EXPECT_TRUE(ask.boxes.empty());
  }
  EXPECT_FALSE(TDDEServer::Running());
  EXPECT_EQ(DdeStrings().Size(), strings_before_);
}

TEST_F(DdeServer, WarningsWhenTheTransportOrTheNameCannotBeHad) {
  {
    FakeService service(false);
    service.state.init_error = 22;
    TDDEServer::Start();
    ASSERT_EQ(ask.boxes.size(), 1u);
    EXPECT_EQ(ask.boxes[0].text, "DDEML Server initialization failed (22 );\nDDE services will not be available.");
    EXPECT_EQ(ask.boxes[0].caption, "VEK Warning");
    EXPECT_FALSE(TDDEServer::Running());
    // Without a transport nothing registers and nothing is served.
    EchoTopic topic;
    EXPECT_FALSE(topic.RegisterTopic("Instrument"));
    EXPECT_FALSE(service.server().registered());
  }
  {
    FakeService service(false);
    service.state.service_ok = false;
    TDDEServer::Start();
    ASSERT_EQ(ask.boxes.size(), 2u);
    EXPECT_EQ(ask.boxes[1].text, "DDEML Service registration failed;\nDDE services will not be available.");
    EXPECT_EQ(ask.boxes[1].caption, "VEK Warning");
  }
  {
    // No transport installed at all counts as a failed start.
    TDDEServer::Start();
    EXPECT_EQ(ask.boxes.size(), 3u);
    EXPECT_FALSE(TDDEServer::Running());
    TDDEServer::Stop();
  }
  EXPECT_EQ(DdeStrings().Size(), strings_before_);
}

TEST_F(DdeServer, RegistrationLimitsAndCaseRules) {
  FakeService service;
  ConsoleCapture console;
  prefs.debug_flag = 1;
  std::vector<std::unique_ptr<EchoTopic>> topics;
  // "System" and 99 more fill the map.
  for (int i = 0; i < 99; ++i) {
    topics.push_back(std::make_unique<EchoTopic>());
    ASSERT_TRUE(topics.back()->RegisterTopic(("Inst " + std::to_string(i)).c_str())) << i;
  }
  EXPECT_TRUE(console.Has("Registering Inst 0 as topic "));
  EchoTopic extra;
  EXPECT_FALSE(extra.RegisterTopic("One too many"));
  EXPECT_FALSE(extra.registered());
  EXPECT_EQ(extra.topic(), 0u);
  // The "Topics" answer lists 98 of the 100.
  std::string listed = *service.Request("System", "Topics");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\t'), 97);
  EXPECT_EQ(listed.rfind("\tInst 96"), listed.size() - 8);

  // Leaving makes room; later topics move up one place.
  topics[0].reset();
  EXPECT_TRUE(extra.RegisterTopic("One too many"));
  std::vector<std::string> names = service.server().TopicNames();
  EXPECT_EQ(names[1], "Inst 1");
  EXPECT_EQ(names.back(), "One too many");

  // A name differing only in case is taken; a missing or empty one is no name.
  topics.clear();
  EchoTopic twin;
  EXPECT_FALSE(twin.RegisterTopic("one TOO many"));
  EXPECT_FALSE(twin.RegisterTopic("SYSTEM"));
  EXPECT_FALSE(twin.RegisterTopic(""));
  EXPECT_FALSE(twin.RegisterTopic(nullptr));
  EXPECT_FALSE(twin.registered());
  // Registering under a new name leaves the old one.
  EXPECT_TRUE(twin.RegisterTopic("First"));
  EXPECT_TRUE(twin.RegisterTopic("Second"));
  EXPECT_EQ(service.server().TopicNames(), (std::vector<std::string>{"System", "One too many", "Second"}));
}

TEST_F(DdeServer, DestroyedHandlersAndAStoppedServerLeaveTheMap) {
  auto topic = std::make_unique<EchoTopic>();
  {
    FakeService service;
    ASSERT_TRUE(topic->RegisterTopic("Gone"));
    {
      EchoTopic brief;
      ASSERT_TRUE(brief.RegisterTopic("Brief"));
    }
    EXPECT_EQ(service.server().TopicNames(), (std::vector<std::string>{"System", "Gone"}));
  }
  // The server went first: the handler knows it is out.
  EXPECT_FALSE(topic->registered());
  topic.reset();
  EXPECT_EQ(DdeStrings().Size(), strings_before_);
}

TEST_F(DdeServer, ConnectsNeedTheExactServiceAndARegisteredTopic) {
  FakeService service;
  ConsoleCapture console;
  prefs.debug_flag = 1;
  EchoTopic inst;
  ASSERT_TRUE(inst.RegisterTopic("64C-HL/5"));
  struct Case {
    std::string service, topic;
    bool accepted;
  } cases[] = {
      {"VEK", "System", true},
      {"VEK", "sYsTeM", true},
      {"VEK", "64c-hl/5", true},
      {"vek", "System", false},
      {"VEKS", "System", false},
      {"VEK" + std::string(200, 'K'), "System", false},
      {"VEK", "64C-HL/6", false},
      {"", "System", false},
  };
  for (const Case& c : cases) EXPECT_EQ(service.Connect(c.service, c.topic), c.accepted) << c.service << " " << c.topic;
  EXPECT_TRUE(console.Has("debug: XTYPE_CONNECT"));

  // An empty topic handle is a broken expectation, reported and survived.
  EXPECT_FALSE(service.Connect("VEK", ""));
  EXPECT_TRUE(console.Has("debug: Failed assertion: topic != 0 at dde_dispatch.cpp:"));
}

TEST_F(DdeServer, SystemItems) {
  FakeService service;
  EchoTopic inst;
  ASSERT_TRUE(inst.RegisterTopic("64C"));
  product_version = "1.2.3.4";
  struct Case {
    const char* item;
    std::optional<std::string> answer;
  } cases[] = {
      {"Topics", "System\t64C"},
      {"tOPICS", "System\t64C"},
      {"SysItems", "Topics\tStatus\tFormats\tHelp\tTopicItemList"},
      {"ReturnMessage", std::nullopt},
      {"Status", "Ready"},
      {"STATUS", "Ready"},
      {"Formats", "TEXT"},
      {"Help", "See VEK for Windows on-line help."},
      {"TopicItemList", std::nullopt},
      {"Version", "1.2.3.4"},
      {"Topics2", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service.Request("System", c.item), c.answer) << c.item;
    // Only text is served.
    EXPECT_EQ(service.Request("System", c.item, CF_TEXT + 1), std::nullopt) << c.item;
  }
  product_version.clear();
  // An advise loop on System is refused.
  EXPECT_FALSE(service.StartAdvise(1, "System", "Topics"));
  EXPECT_FALSE(service.StartAdvise(1, "System", "Status"));
}

TEST_F(DdeServer, DispatchOfEveryTransaction) {
  FakeService service;
  ConsoleCapture console;
  prefs.debug_flag = 1;
  EchoTopic inst;
  ASSERT_TRUE(inst.RegisterTopic("Inst"));
  const HSZ topic = inst.topic();
  const HSZ item = DdeStrings().Create("Live");
  char handles[32];
  snprintf(handles, sizeof handles, "%08X %08X", topic, item);
  struct Case {
    unsigned type;
    std::string debug;
    uint32_t value;
    std::optional<std::string> data;
    const char* assertion;
  } cases[] = {
      {XTYP_WILDCONNECT, "XTYPE_WILDCONNECT", 0, std::nullopt, nullptr},
      {XTYP_REQUEST, std::string("XTYPE_REQUEST ") + handles, 0, "echo Live", nullptr},
      {XTYP_ADVSTART, std::string("XTYP_ADVSTART ") + handles, 1, std::nullopt, nullptr},
      {XTYP_ADVREQ, std::string("XTYP_ADVREQ ") + handles, 0, "advised 1", nullptr},
      {XTYP_ADVSTOP, std::string("XTYPE_ADVSTOP ") + handles, 0, std::nullopt, nullptr},
      {XTYP_POKE, "XTYPE_POKE", 7, std::nullopt, nullptr},
      {XTYP_EXECUTE, "XTYPE_EXECUTE", 0, std::nullopt, nullptr},
      {XTYP_XACT_COMPLETE, "XTYP_XACT_COMPLETE", 5, std::nullopt, nullptr},
      {XTYP_REGISTER, "XTYP_REGISTER", 0, std::nullopt, "type != XTYP_REGISTER"},
      {XTYP_DISCONNECT, "XTYPE_DISCONNECT", 0, std::nullopt, "type != XTYP_DISCONNECT"},
      {XTYP_CONNECT_CONFIRM, "XTYPE_CONNECT_CONFIRM", 0, std::nullopt, "type != XTYP_CONNECT_CONFIRM"},
      {XTYP_MONITOR, "XTYP_MONITOR", 1, std::nullopt, "type != XTYP_MONITOR"},
      {999, "Default case in DDE command processing!", 0, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    TDDEReply r = service.server().Callback(c.type, CF_TEXT, 1, topic, item, std::string("poked"), 3);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.data, c.data);
    EXPECT_TRUE(console.Has("debug: " + c.debug));
    if (c.assertion) {
      EXPECT_TRUE(console.Has(std::string("debug: Failed assertion: ") + c.assertion + " at dde_dispatch.cpp:"));
    }
  }
  EXPECT_EQ(inst.poked, "poked");
  EXPECT_EQ(inst.pendings, std::vector<unsigned>{3});

  // Other formats reach no handler.
  for (unsigned type : {XTYP_REQUEST, XTYP_ADVSTART, XTYP_ADVREQ, XTYP_POKE, XTYP_XACT_COMPLETE}) {
    TDDEReply r = service.server().Callback(type, CF_TEXT + 1, 1, topic, item, std::string("x"));
    EXPECT_EQ(r.value, 0u) << type;
    EXPECT_EQ(r.data, std::nullopt) << type;
  }
  // Unknown topics neither.
  EXPECT_EQ(service.Request("Unknown", "Live"), std::nullopt);
  EXPECT_FALSE(service.StartAdvise(1, "Unknown", "Live"));

  // A critical error is an error message; unregistering is silent.
  EXPECT_EQ(service.server().Callback(XTYP_ERROR, 0, 0, 0, 0).value, 0u);
  EXPECT_TRUE(console.Has("error: A critical DDE error has occured."));
  const size_t lines = console.Text().size();
  EXPECT_EQ(service.server().Callback(XTYP_UNREGISTER, 0, 0, 0, 0).value, 0u);
  EXPECT_EQ(console.Text().size(), lines);
  DdeStrings().Free(item);
}

TEST_F(DdeServer, AdvisesPostedFromAnyThreadAreAnsweredOnTheServiceThread) {
  FakeService service;
  ConsoleCapture console;
  prefs.debug_flag = 1;
  EchoTopic inst;
  ASSERT_TRUE(inst.RegisterTopic("Inst"));
  ASSERT_TRUE(service.StartAdvise(11, "Inst", "live"));
  ASSERT_TRUE(service.StartAdvise(12, "Inst", "LIVE"));
  EXPECT_FALSE(service.StartAdvise(13, "Inst", "Dead"));

  const HSZ item = DdeStrings().Create("Live");
  std::thread link([&] { inst.PostAdvise(item); });
  link.join();
  // Nothing is answered on the posting thread.
  EXPECT_TRUE(service.state.advised.empty());
  ASSERT_TRUE(service.WaitAdvised(2));
  for (const auto& a : service.state.advised) {
    EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_EQ(a.topic, "Inst");
    EXPECT_EQ(a.item, "live");  // the handle keeps the case it was first made with
  }
  EXPECT_EQ(service.state.advised[0].text, "advised 1");
  EXPECT_EQ(service.state.advised[1].text, "advised 2");
  char text[40];
  snprintf(text, sizeof text, "debug: PostAdvise for item %08X", item);
  EXPECT_TRUE(console.Has(text));

  // A handler outside the map posts nothing.
  service.StopAdvise(11, "Inst", "Live");
  inst.UnregisterTopic();
  inst.PostAdvise(item);
  service.Settle();
  EXPECT_EQ(service.state.advised.size(), 2u);
  DdeStrings().Free(item);
  service.DropLoops();
}

TEST(DdeStringTable, OneHandlePerNameWithoutRegardToCase) {
  TDDEStringTable table;
  const HSZ a = table.Create("ERec");
  const HSZ b = table.Create("erec");
  EXPECT_EQ(a, b);
  EXPECT_EQ(table.Text(b), "ERec");
  EXPECT_NE(table.Create("ERec2"), a);
  EXPECT_EQ(table.Create(""), 0u);
  table.Free(a);
  EXPECT_EQ(table.Text(a), "ERec");
  table.Free(b);
  EXPECT_EQ(table.Text(a), "");
  EXPECT_EQ(table.Length(a), 0u);
  table.Free(a);  // freeing a dead handle does nothing
  EXPECT_FALSE(table.Keep(a));
  // Bytes outside ASCII letters compare exactly.
  EXPECT_NE(table.Create("\xC4"), table.Create("\xE4"));
  EXPECT_TRUE(TDDEString(0).empty());
  // Exact handles keep every spelling apart, and apart from the others.
  const HSZ exact = table.CreateExact("VEK");
  EXPECT_NE(table.CreateExact("vek"), exact);
  EXPECT_NE(table.Create("VEK"), exact);
  EXPECT_EQ(table.CreateExact("VEK"), exact);
}
}  // namespace

namespace {
// Answers every box, and inside the first one that shows `when` runs `inner`, as a nested event
// loop runs what arrives meanwhile.
class NestingQuestions : public UserQuestions {
 public:
  NestingQuestions() : previous_(SetUserQuestions(this)) {}
  ~NestingQuestions() override { SetUserQuestions(previous_); }
  int MessageBox(const std::string& text, const std::string&, MsgButtons, MsgIcon) override {
    if (inner && text.find(when) != std::string::npos) std::exchange(inner, nullptr)();
    return IDOK;
  }
  bool InputLine(const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseFile(FileChoice&) override { return false; }
  std::string when;
  std::function<void()> inner;

 private:
  UserQuestions* previous_;
};

// With debug messages on and no console every message is a box: a request that comes in while
// one is open, in the middle of another, is answered too.
TEST_F(DdeServer, ARequestArrivingInsideAMessageBoxOfAnother) {
  FakeService service;
  vekInst inst;
  inst.base_year = 2024;
  inst.lrec.aformat = "%s %s %f";
  inst.lrec.max_data = 1;
  inst.lrec.titles = {"NO"};
  ParseOldFormat(inst.lrec);
  ASSERT_EQ(inst.ParseRecResponse(inst.lrec, "12:00 03-15-24 1.5\n12:01 03-15-24 2.5\n", 2, false), 2);
  inst.PublishSnapshot();  // as the download's job does when it ends
  ASSERT_TRUE(inst.RegisterTopic("64C"));
  prefs.debug_flag = 1;
  for (const char* when : {"XTYPE_REQUEST", "FormatRec -- idx: 1"}) {
    SCOPED_TRACE(when);
    NestingQuestions boxes;
    boxes.when = when;
    std::optional<std::string> inner;
    boxes.inner = [&] { inner = service.Request("64C", "lrec(0)"); };
    const std::optional<std::string> outer = service.Request("64C", "lrec(1)");
    EXPECT_EQ(boxes.inner, nullptr);
    EXPECT_EQ(inner, inst.FormatRec(inst.lrec, 0, 1, false, "\t", "\r\n"));
    EXPECT_EQ(outer, inst.FormatRec(inst.lrec, 1, 1, false, "\t", "\r\n"));
  }
  prefs.debug_flag = 0;
}
}  // namespace
