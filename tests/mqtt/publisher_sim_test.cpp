// SPDX-License-Identifier: GPL-3.0-or-later
// Instruments of the simulator published through a real broker: the window's values after a
// refresh, and a download as one message per record.
#include <QRegularExpression>
#include <cmath>
#include <set>
#include <thread>

#include "broker.h"
#include "instrument/item_texts.h"
#include "instrument/rec_format.h"
#include "instrument/rec_layout.h"
#include "instrument/screen_items.h"
#include "mqtt/inst_publisher.h"
#include "mqtt/mqtt_service.h"
#include "instrument/erec_values.h"
#include "sim_harness.h"

namespace {
// RFC 3339 with the offset, never "Z".
const QRegularExpression kIsoTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)");

// Stands in for the window: two groups that both hold an "NO", the NO coefficient, a state
// with an unnamed item under it, a version label that looks like a number, and a time.
class WindowTexts : public vekItemTexts {
 public:
  std::string ItemNamesText(const RecordSet&) override {
    return "Concentrations\tNO\tNO coef\tStatus\tNO\tPump\t\tProg\t\x02Stamp";
  }
  std::string ItemValuesText(const RecordSet& erec) override {
    if (erec.count == 0) return " \t \t \t \t \t \t \t30112\t ";
    char text[128];
    snprintf(text, sizeof text, " \t%g\t%.3f\t \tOK\ton\tidle\t30112\t 12:30", erec.FloatAt(0, erec.count - 1),
             erec.FloatAt(5, erec.count - 1));
    return text;
  }
  std::string ItemKinds() override { return "hnnhttttt"; }
};

void TakeERecLayout(SimTarget& t) {
  ASSERT_EQ(t.Send("ERec Layout"), 0);
  const QStringList lines = QString::fromStdString(t.Value()).split('\n');
  ASSERT_GE(lines.size(), 3);
  RecordSet& erec = t.inst->erec;
  erec.aformat = lines[0].toStdString();
  erec.bformat = lines[1].toStdString();
  erec.max_data = static_cast<unsigned>(lines[0].split(' ', Qt::SkipEmptyParts).size()) - 2;
  ParseOldFormat(erec);
  ParseBinFormat(erec);
}

// The program's bridge on a broker of the test's own, for one test.
struct Published {
  explicit Published(const std::string& dir) : broker(dir) {
    EXPECT_TRUE(broker.Start());
    MqttConfig config;
    config.host = "127.0.0.1";
    config.port = broker.port();
    config.client_id = "station";
    config.prefix = "tavox/station";
    SetMqttBridge(std::make_unique<MqttBridge>(config));
  }
  ~Published() { StopMqttBridge(); }
  Broker broker;
};

std::shared_ptr<vekInst> Shared(SimTarget& t) { return std::shared_ptr<vekInst>(t.inst.get(), [](vekInst*) {}); }

TEST(MqttPublisher, TheValuesOfARefreshArriveAsJsonWithTheWindowsFields) {
  SimTarget t(Via::kTcp, "nox:3");
  Published p(t.dir.path());
  ASSERT_EQ(t.Identify(), 0);
  TakeERecLayout(t);
  t.inst->layout_capable = true;  // it answers "ER12"
  WindowTexts window;
  t.inst->SetItemTexts(&window);
  Subscriber dashboard(p.broker.port(), "tavox/station/#", {}, false, Check::kSchema);
  ASSERT_TRUE(dashboard.WaitSubscribed());
  auto publisher = std::make_unique<MqttInstPublisher>(Shared(t), InstStatusOf(*t.inst));
  const std::string topic = "tavox/station/" + publisher->Topic();
  EXPECT_EQ(publisher->Topic(), TopicSegment(t.inst->inst_name));
  EXPECT_EQ(publisher->Topic().find_first_of("\x02\x03\x04\x05/+#"), std::string::npos) << publisher->Topic();
  ASSERT_TRUE(WaitUntil([&] { return CurrentMqttBridge()->Connected(); }));

  // Two refreshes on the link's thread, as the window's values command parses them.
  std::jthread link([&] {
    for (const char* coef : {"1.250", "1.500"}) {
      ASSERT_EQ(t.Send(std::string("Set No Coef ") + coef), 0);
      // The window's own values refresh.
      std::string reply;
      const std::atomic<bool> cancel{false};
      ASSERT_EQ(UpdateValues(*t.inst, false, reply, cancel, nullptr), 0);
      // The next refresh after this one was published.
      WaitUntil([&] { return !dashboard.On(topic + "/values").empty(); }, 10000);
    }
  });
  const std::vector<Received> got = dashboard.WaitFor(topic + "/values", 2);
  link.join();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].qos, 0);
  EXPECT_FALSE(got[0].retained);
  const QJsonObject last = got[1].Json();
  EXPECT_TRUE(kIsoTime.match(last["time"].toString()).hasMatch()) << got[1].payload.toStdString();
  const QJsonObject values = last["values"].toObject();
  EXPECT_EQ(values.keys(), QStringList({"2Stamp", "Concentrations / NO", "NO coef", "Prog", "Pump", "Pump (2)", "Status / NO"}))
      << got[1].payload.toStdString();
  EXPECT_EQ(values["NO coef"].toObject()["text"].toString(), "1.500");
  EXPECT_DOUBLE_EQ(values["NO coef"].toObject()["number"].toDouble(), 1.5);
  {
    EXPECT_FLOAT_EQ(static_cast<float>(values["Concentrations / NO"].toObject()["number"].toDouble()),
                    t.inst->erec.FloatAt(0, 0));
  }
  EXPECT_EQ(values["Status / NO"].toObject(), QJsonObject({{"text", "OK"}}));
  EXPECT_EQ(values["Pump"].toObject(), QJsonObject({{"text", "on"}}));
  EXPECT_EQ(values["Pump (2)"].toObject(), QJsonObject({{"text", "idle"}}));
  EXPECT_EQ(values["Prog"].toObject(), QJsonObject({{"text", "30112"}}));
  EXPECT_EQ(values["2Stamp"].toObject(), QJsonObject({{"text", "12:30"}}));
  EXPECT_EQ(got[0].Json()["values"].toObject()["NO coef"].toObject()["text"].toString(), "1.250");

  // The instrument's retained status, and "offline" once its window is gone.
  std::vector<Received> status = dashboard.WaitFor(topic + "/status", 1);
  ASSERT_GE(status.size(), 1u);
  const QJsonObject online = status[0].Json();
  EXPECT_EQ(online["state"].toString(), "online");
  EXPECT_EQ(online["link"].toString().toStdString(), "tcpip 127.0.0.1:" + std::to_string(t.tcp_port));
  EXPECT_EQ(online["model"].toInt(), t.inst->inst_model);
  publisher.reset();
  status = dashboard.WaitFor(topic + "/status", 2);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[1].Json()["state"].toString(), "offline");
  Subscriber later(p.broker.port(), topic + "/status", {}, false, Check::kSchema);
  status = later.WaitFor(topic + "/status", 1);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_TRUE(status[0].retained);
  EXPECT_EQ(status[0].Json()["state"].toString(), "offline");
  t.inst->SetItemTexts(nullptr);
}

TEST(MqttPublisher, ADownloadedStoreArrivesAsOneMessagePerRecord) {
  SimTarget t(Via::kTcp, "nox:3");
  Published p(t.dir.path());
  time_t now = time(nullptr);
  struct tm at {};
  localtime_r(&now, &at);
  at.tm_hour = 12;
  at.tm_min = 20;
  at.tm_sec = 30;
  at.tm_isdst = -1;
  t.instrument->PinClock(mktime(&at));
  ASSERT_EQ(t.Identify(), 0);
  std::vector<std::string> sources;
  ASSERT_EQ(t.Send("SRec Layout"), 0);
  ASSERT_EQ(ParseSRecLayoutResponse(t.inst->srec, t.Value(), '\n', "64C", sources), 0);
  ASSERT_EQ(t.Send("Set Format 01"), 0);
  Subscriber dashboard(p.broker.port(), "tavox/station/#", {}, false, Check::kSchema);
  ASSERT_TRUE(dashboard.WaitSubscribed());
  MqttInstPublisher publisher(Shared(t), InstStatusOf(*t.inst));
  const std::string topic = "tavox/station/" + publisher.Topic() + "/srec";

  // Pieces of one download, as a loader asks for them: the third overlaps the first two, and
  // its records are not sent again.
  std::string rows;
  std::thread link([&] {
    for (const char* piece : {"SR12 19 10", "SR12 9 10", "SR12 14 10"}) {
      ASSERT_EQ(t.Send(piece), 0);
      ASSERT_EQ(t.inst->ParseRecResponse(t.inst->srec, t.inst->ResponseBuffer(true), 10, true), 10);
    }
    rows = t.inst->FormatRec(t.inst->srec, 0, 20, false, "\t", "\n");
  });
  link.join();
  std::vector<Received> got = dashboard.WaitFor(topic, 20);
  ASSERT_EQ(got.size(), 20u);
  // The first twenty as the data service showed them.
  const RecordSet& srec = t.inst->srec;
  for (unsigned row = 0; row < 20; ++row) {
    const QJsonObject m = got[row].Json();
    EXPECT_EQ(got[row].qos, 1);
    // The row's own minute, in local time with its offset.
    const QDateTime when = QDateTime::fromString(m["time"].toString(), Qt::ISODate);
    EXPECT_TRUE(kIsoTime.match(m["time"].toString()).hasMatch()) << m["time"].toString().toStdString();
    EXPECT_EQ(when.toString("hh:mm").toStdString(), srec.TimeAt(row));
    EXPECT_EQ(when.toString("MM-dd-yy").toStdString(), srec.DateAt(row));
    // Each column as the data service's row shows it.
    const QStringList line = QString::fromStdString(rows).split('\n')[static_cast<int>(row)].split('\t');
    const QJsonObject columns = m["columns"].toObject();
    ASSERT_EQ(columns.size(), line.size() - 3) << got[row].payload.toStdString();
    EXPECT_EQ(m["flags"].toString(), line[2]);
    int c = 3;
    for (unsigned col = 0; col < srec.Columns() && srec.HasTitle(col); ++col) {
      if (QString::fromStdString(srec.titles[col]).compare("flags", Qt::CaseInsensitive) == 0) continue;
      const QString title = QString::fromStdString(PlainSubscripts(srec.titles[col])).trimmed();
      ASSERT_TRUE(columns.contains(title)) << title.toStdString() << " in " << got[row].payload.toStdString();
      EXPECT_DOUBLE_EQ(columns[title].toDouble(), line[c++].trimmed().toDouble()) << title.toStdString();
    }
  }
  // A later record comes behind them, so nothing of the overlap is still on its way.
  t.inst->srec.count = 0;
  ASSERT_EQ(t.Send("SR12 29 10"), 0);
  ASSERT_EQ(t.inst->ParseRecResponse(t.inst->srec, t.inst->ResponseBuffer(true), 10, true), 10);
  EXPECT_EQ(dashboard.WaitFor(topic, 30).size(), 30u);
  std::set<QString> times;
  for (const Received& r : dashboard.On(topic)) times.insert(r.Json()["time"].toString());
  EXPECT_EQ(times.size(), 30u);
  EXPECT_EQ(CurrentMqttBridge()->RecordsDropped(), 0u);
}
}  // namespace
