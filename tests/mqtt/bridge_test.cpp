// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge against a real broker: records kept while the broker is away and sent in order
// when it is back, the bound on what is kept, the last will, and a refused login.
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <thread>

#include "broker.h"
#include "mqtt/mqtt_bridge.h"
#include "settings/directory.h"
#include "settings/mqtt_settings.h"
#include "settings/preferences.h"

namespace {
MqttConfig ConfigFor(uint16_t port, const std::string& id) {
  MqttConfig c;
  c.host = "127.0.0.1";
  c.port = port;
  c.client_id = id;
  c.prefix = "tavox/" + id;
  c.max_backoff_s = 1;
  return c;
}

QByteArray Numbered(int n) { return QByteArray("{\"n\":") + QByteArray::number(n) + "}"; }

std::vector<int> Numbers(const std::vector<Received>& messages) {
  std::vector<int> n;
  for (const Received& r : messages) n.push_back(r.Json()["n"].toInt(-1));
  return n;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> n;
  for (int i = from; i < to; ++i) n.push_back(i);
  return n;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(MqttBridge, ABrokerStoppedAndRestartedGetsTheRecordsOfItsAbsenceInOrder) {
  TempWorkDir dir;
  ConsoleCapture console;
  Broker broker(dir.path());
  ASSERT_TRUE(broker.Start());
  // A dashboard whose session the broker keeps across its restart.
  Subscriber dashboard(broker.port(), "tavox/station/#", "dashboard", true);
  ASSERT_TRUE(dashboard.WaitSubscribed());
  MqttBridge bridge(ConfigFor(broker.port(), "station"));
  bridge.Start();
  ASSERT_TRUE(WaitUntil([&] { return bridge.Connected(); }));

  for (int i = 0; i < 5; ++i) bridge.PublishRecord("NOx", "lrec", Numbered(i));
  ASSERT_EQ(dashboard.WaitFor("/NOx/lrec", 5).size(), 5u);
  // The broker has the acknowledgements of both ends, or it would rightly send again.
  ASSERT_TRUE(WaitUntil([&] {
    return bridge.RecordsWaiting() == 0 && Count(broker.Log(), "Received PUBACK from dashboard") >= 5;
  }));

  broker.Stop();
  ASSERT_TRUE(WaitUntil([&] { return !bridge.Connected(); }));
  // More than the bridge hands over at once, while no broker is there.
  for (int i = 5; i < 505; ++i) bridge.PublishRecord("NOx", "lrec", Numbered(i));
  bridge.PublishValues("NOx", "{\"stale\":true}");
  EXPECT_EQ(bridge.RecordsWaiting(), 500u);

  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(WaitUntil([&] { return bridge.Connected() && bridge.RecordsWaiting() == 0; }));
  const std::vector<Received> got = dashboard.WaitFor("/NOx/lrec", 505);
  EXPECT_EQ(Numbers(got), Range(0, 505));  // none lost, none twice, in order
  for (const Received& r : got) EXPECT_EQ(r.qos, 1);
  EXPECT_EQ(bridge.RecordsDelivered(), 505u);
  EXPECT_TRUE(dashboard.On("/NOx/values").empty());  // values of the past are not current
  // One word that it went, one that it is back, whatever the tries in between.
  const std::string said = console.Text();
  EXPECT_EQ(Count(said, "MQTT: the connection to the broker at 127.0.0.1:" + std::to_string(broker.port()) + " was lost"), 1) << said;
  EXPECT_EQ(Count(said, "cannot be reached"), 0) << said;
  EXPECT_EQ(Count(said, "MQTT: connected to the broker at 127.0.0.1:" + std::to_string(broker.port()) + " again."), 1) << said;
}

TEST(MqttBridge, RecordsBeyondTheBoundDropTheOldestWithOneWarning) {
  TempWorkDir dir;
  ConsoleCapture console;
  Broker broker(dir.path());
  ASSERT_TRUE(broker.Start());
  Subscriber dashboard(broker.port(), "tavox/bounded/#", "bounded-dashboard", true);
  ASSERT_TRUE(dashboard.WaitSubscribed());
  broker.Stop();

  MqttConfig config = ConfigFor(broker.port(), "bounded");
  config.record_limit = 10;
  MqttBridge bridge(config);
  bridge.Start();
  for (int i = 0; i < 25; ++i) bridge.PublishRecord("CO", "srec", Numbered(i));
  bridge.PublishRecord("SO2", "srec", Numbered(100));
  EXPECT_EQ(bridge.RecordsDropped(), 15u);
  EXPECT_EQ(bridge.RecordsWaiting(), 11u);
  ASSERT_TRUE(WaitUntil([&] { return console.Has("cannot be reached"); }));

  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(WaitUntil([&] { return bridge.Connected() && bridge.RecordsWaiting() == 0; }, 20000));
  EXPECT_EQ(Numbers(dashboard.WaitFor("/CO/srec", 10)), Range(15, 25));  // the newest ten, in order
  EXPECT_EQ(Numbers(dashboard.WaitFor("/SO2/srec", 1)), std::vector<int>{100});
  EXPECT_EQ(bridge.RecordsDelivered(), 11u);
  const std::string said = console.Text();
  EXPECT_EQ(Count(said, "MQTT: more than 10 records of CO are waiting"), 1) << said;
  EXPECT_EQ(Count(said, "cannot be reached"), 1) << said;
}

// Played by a second copy of this program, killed without a word to the broker.
TEST(MqttChild, DISABLED_PublishUntilKilled) {
  const char* port = getenv("TAVOX_MQTT_CHILD_PORT");
  if (!port) GTEST_SKIP();
  MqttConfig config = ConfigFor(static_cast<uint16_t>(atoi(port)), "child");
  if (const char* file = getenv("TAVOX_MQTT_CHILD_STATUS")) config.status_file = file;
  MqttBridge bridge(config);
  bridge.Start();
  bridge.PublishStatus("NOx", "{\"state\":\"online\"}");
  ASSERT_TRUE(WaitUntil([&] { return bridge.Connected(); }));
  for (int i = 0; i < 600; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST(MqttBridge, StatusesAreRetainedAndTheLastWillSaysOffline) {
  TempWorkDir dir;
  Broker broker(dir.path());
  ASSERT_TRUE(broker.Start());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TAVOX_MQTT_CHILD_PORT", QString::number(broker.port()));
  child.setProcessEnvironment(env);
  EndWithTest(child);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=MqttChild.DISABLED_PublishUntilKilled", "--gtest_also_run_disabled_tests"});
  {
    // Someone who comes later gets the retained statuses at once.
    Subscriber early(broker.port(), "tavox/child/#");
    ASSERT_TRUE(early.WaitSubscribed());
    ASSERT_EQ(early.WaitFor("tavox/child/NOx/status", 1).size(), 1u);
  }
  Subscriber late(broker.port(), "tavox/child/#");
  std::vector<Received> status = late.WaitFor("tavox/child/status", 1);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].payload, "online");
  EXPECT_TRUE(status[0].retained);
  std::vector<Received> inst = late.WaitFor("tavox/child/NOx/status", 1);
  ASSERT_EQ(inst.size(), 1u);
  EXPECT_TRUE(inst[0].retained);
  EXPECT_EQ(inst[0].Json()["state"].toString(), "online");

  kill(static_cast<pid_t>(child.processId()), SIGKILL);
  child.waitForFinished(5000);
  status = late.WaitFor("tavox/child/status", 2);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[1].payload, "offline");
  Subscriber after(broker.port(), "tavox/child/status");
  status = after.WaitFor("tavox/child/status", 1);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].payload, "offline");
  EXPECT_TRUE(status[0].retained);
}

TEST(MqttBridge, TheNextStartClearsTheInstrumentStatusesOfAKilledRun) {
  TempWorkDir dir;
  Broker broker(dir.path());
  ASSERT_TRUE(broker.Start());
  const std::string status_file = dir.File("tavox-mqtt-statuses");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TAVOX_MQTT_CHILD_PORT", QString::number(broker.port()));
  env.insert("TAVOX_MQTT_CHILD_STATUS", QString::fromStdString(status_file));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=MqttChild.DISABLED_PublishUntilKilled", "--gtest_also_run_disabled_tests"});
  struct Stop {
    QProcess& p;
    ~Stop() {
      if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
      }
    }
  } stop{child};
  Subscriber watch(broker.port(), "tavox/child/#");
  ASSERT_TRUE(watch.WaitSubscribed());
  ASSERT_EQ(watch.WaitFor("tavox/child/NOx/status", 1).size(), 1u);
  ASSERT_TRUE(WaitUntil([&] { return dir.Read("tavox-mqtt-statuses") == "tavox/child/NOx/status\n"; }));
  kill(static_cast<pid_t>(child.processId()), SIGKILL);
  child.waitForFinished(5000);
  // The program's own status says it is gone; the instrument's, retained, still says "online".
  std::vector<Received> status = watch.WaitFor("tavox/child/status", 2);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[1].payload, "offline");
  {
    Subscriber late(broker.port(), "tavox/child/NOx/status");
    std::vector<Received> stale = late.WaitFor("tavox/child/NOx/status", 1);
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].Json()["state"].toString(), "online");
  }

  // The next start, publishing another instrument, takes the stale status away.
  MqttConfig config = ConfigFor(broker.port(), "child");
  config.status_file = status_file;
  MqttBridge next(config);
  next.Start();
  next.PublishStatus("CO", "{\"state\":\"online\"}");
  std::vector<Received> nox = watch.WaitFor("tavox/child/NOx/status", 2);
  ASSERT_EQ(nox.size(), 2u);
  EXPECT_TRUE(nox[1].payload.isEmpty());
  ASSERT_EQ(watch.WaitFor("tavox/child/CO/status", 1).size(), 1u);
  ASSERT_TRUE(WaitUntil([&] { return dir.Read("tavox-mqtt-statuses") == "tavox/child/CO/status\n"; }));
  // A dashboard coming now finds the statuses of this run only.
  Subscriber after(broker.port(), "tavox/child/+/status");
  ASSERT_TRUE(after.WaitSubscribed());
  ASSERT_EQ(after.WaitFor("tavox/child/CO/status", 1).size(), 1u);
  // Published after the subscription, so it comes after every retained message.
  next.PublishStatus("SO2", "{\"state\":\"online\"}");
  ASSERT_EQ(after.WaitFor("tavox/child/SO2/status", 1).size(), 1u);
  EXPECT_TRUE(after.On("tavox/child/NOx/status").empty());
}

TEST(MqttBridge, AWrongPasswordGivesOneClearMessageAndThePasswordIsNeverWrittenOrSaid) {
  TempWorkDir dir;
  ResetGlobals();
  prefs.debug_flag = 1;  // every message the program has, debug ones too
  ConsoleCapture console;
  const std::string secret = "s3cret-Pa55";
  const std::string wrong = "wr0ng-Pa55";
  Broker broker(dir.path(), "station", secret);
  ASSERT_TRUE(broker.Start());
  MqttConfig config = ConfigFor(broker.port(), "login");
  config.user = "station";
  config.password = wrong;

  std::string why;
  EXPECT_EQ(MqttBridge::TestConnection(config, 5000, why), -1);
  EXPECT_NE(why.find("not authorised"), std::string::npos) << why;
  {
    MqttBridge bridge(config);
    bridge.Start();
    // The broker turns down several tries; the user hears of it once.
    ASSERT_TRUE(WaitUntil([&] { return Count(broker.Log(), "disconnected, not authorised") >= 3; }, 20000))
        << broker.Log();
    EXPECT_FALSE(bridge.Connected());
  }
  const std::string refused = "MQTT: the broker at 127.0.0.1:" + std::to_string(broker.port()) +
                              " refused the connection: Connection Refused: not authorised";
  EXPECT_EQ(Count(console.Text(), refused), 1) << console.Text();
  EXPECT_EQ(Count(console.Text(), "MQTT: the broker"), 1) << console.Text();

  config.password = secret;
  EXPECT_EQ(MqttBridge::TestConnection(config, 5000, why), 0) << why;
  {
    MqttBridge bridge(config);
    bridge.Start();
    EXPECT_TRUE(WaitUntil([&] { return bridge.Connected(); }));
  }

  // The settings name the user; the password stays out of the file, even one typed in by hand.
  mqtt_settings.enable = 1;
  mqtt_settings.host = "127.0.0.1";
  mqtt_settings.port = broker.port();
  mqtt_settings.user = "station";
  dir.Write(kIniFile, "[MQTT]\nenable=1\npassword=" + secret + "\n");
  ASSERT_EQ(LoadPreferences(kIniFile, false), 0);
  ASSERT_EQ(SavePreferences(kIniFile), 0);
  ASSERT_EQ(SaveDirectory(kIniFile), 0);
  const std::string ini = dir.Read(kIniFile);
  EXPECT_NE(ini.find("[MQTT]\nenable=1\nhost=127.0.0.1\nport=" + std::to_string(broker.port())), std::string::npos) << ini;
  EXPECT_NE(ini.find("user=station\n"), std::string::npos) << ini;
  for (const std::string& password : {secret, wrong}) {
    EXPECT_EQ(ini.find(password), std::string::npos) << ini;
    EXPECT_EQ(console.Text().find(password), std::string::npos) << console.Text();
  }
  ResetGlobals();
}
}  // namespace
