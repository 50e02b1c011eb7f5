// SPDX-License-Identifier: GPL-3.0-or-later
// tavox-collect publishing on a real mosquitto broker of the test's own: the records it writes
// are the records the broker gets, once each.
#include <sys/stat.h>

#include <QJsonObject>
#include <QStringList>
#include <cmath>

#include "broker.h"
#include "collect_fixture.h"
#include "mqtt/mqtt_messages.h"
#include "tool_run.h"

namespace {
using namespace collect_test;

// The rows of a CSV file's text, header first, split at commas (the simulator's titles and
// values hold none).
std::vector<QStringList> CsvTable(const std::string& text) {
  std::vector<QStringList> rows;
  for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts)) rows.push_back(line.split(','));
  return rows;
}

// Every record of the CSV copy, as the broker got it, in the same order: moment, flags and each
// value of the row under its title.
void ExpectSameRecords(const std::string& csv_text, const std::vector<Received>& got, const char* what) {
  const std::vector<QStringList> rows = CsvTable(csv_text);
  ASSERT_GE(rows.size(), 2u) << what;
  ASSERT_EQ(got.size(), rows.size() - 1) << what;
  const QStringList& titles = rows[0];
  for (size_t i = 1; i < rows.size(); ++i) {
    const QJsonObject m = got[i - 1].Json();
    const QStringList& row = rows[i];
    EXPECT_TRUE(m["time"].toString().startsWith(row[0] + ":00")) << what << " " << got[i - 1].payload.toStdString();
    EXPECT_EQ(m["flags"].toString(), row[1]) << what << " row " << i;
    const QJsonObject columns = m["columns"].toObject();
    int compared = 0;
    for (qsizetype c = 2; c < titles.size() && c < row.size(); ++c) {
      if (!columns.contains(titles[c])) continue;
      const double sent = columns[titles[c]].toDouble(), written = row[c].toDouble();
      EXPECT_LE(std::fabs(sent - written), 1e-4 * std::max(1.0, std::fabs(written)))
          << what << " row " << i << " " << titles[c].toStdString();
      ++compared;
    }
    EXPECT_GT(compared, 0) << what << " row " << i << ": no column in common";
  }
}

class CollectMqtt : public Collect {
 protected:
  std::string MqttSection(uint16_t port, const std::string& user = "") {
    return "[MQTT]\nenable=1\nhost=127.0.0.1\nport=" + std::to_string(port) +
           "\nclient_id=station\ntopic_prefix=tavox/station\nuser=" + user + "\n\n";
  }
  std::string BrokerDir() {
    const std::string dir = dir_.path() + "broker/";
    mkdir(dir.c_str(), 0700);
    return dir;
  }
};

// Two rounds, the clock moved between them: the broker gets what the files got, each record
// once, under the window's topics; the collector's own status is its own topic.
TEST_F(CollectMqtt, PublishedRecordsEqualTheFiles) {
  Broker broker(BrokerDir());
  ASSERT_TRUE(broker.Start());
  uint16_t port;
  auto instrument = AddInstrument(&port);
  WriteIni("tcpip=" + Address(port) + "\nstores=both\nfirst_records=20\n", MqttSection(broker.port()));
  Subscriber dashboard(broker.port(), "tavox/station/#", {}, false, Check::kSchema);
  ASSERT_TRUE(dashboard.WaitSubscribed());

  const time_t start = LocalTime(2026, 7, 3, 14, 7);
  for (int later : {0, 40}) {
    instrument->PinClock(start + later * 60);
    const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("not published"), std::string::npos) << run.err;
  }
  const std::string base = "127.0.0.1_" + std::to_string(port);
  const std::string srec_csv = dir_.Read(base + "-srec.csv"), lrec_csv = dir_.Read(base + "-lrec.csv");
  const std::vector<Received> first = dashboard.WaitFor("/srec", 1);
  ASSERT_FALSE(first.empty());
  const std::string topic = first[0].topic.substr(0, first[0].topic.rfind('/'));
  ExpectSameRecords(srec_csv, dashboard.WaitFor(topic + "/srec", CsvTable(srec_csv).size() - 1), "short records");
  ExpectSameRecords(lrec_csv, dashboard.WaitFor(topic + "/lrec", CsvTable(lrec_csv).size() - 1), "long records");
  EXPECT_EQ(CsvTable(srec_csv).size() - 1, 20u + 40u);

  // The window's program status is not the collector's to say.
  EXPECT_TRUE(dashboard.On("tavox/station/status").empty());
  const std::vector<Received> own = dashboard.WaitFor("tavox/station/tavox-collect", 4);
  ASSERT_EQ(own.size(), 4u);
  EXPECT_EQ(own[0].payload, "online");
  EXPECT_EQ(own[3].payload, "offline");
  // Kept for whoever looks later.
  Subscriber later(broker.port(), "tavox/station/tavox-collect");
  const std::vector<Received> kept = later.WaitFor("tavox-collect", 1);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].payload, "offline");
  EXPECT_TRUE(kept[0].retained);
}

// Two instruments of one name answer in a different order in the next run: each keeps its
// topic ("... (2)" for one of them), so a topic's records are one instrument's.
TEST_F(CollectMqtt, TwoInstrumentsOfOneNameKeepTheirTopics) {
  Broker broker(BrokerDir());
  ASSERT_TRUE(broker.Start());
  uint16_t port_a, port_b;
  auto a = AddInstrument(&port_a);
  auto b = AddInstrument(&port_b);
  // Its values differ from a's, so a topic that changed hands would show.
  ASSERT_NE(b->Handle("set no coef 1.500").text.find("ok"), std::string::npos);
  WriteIni("tcpip=" + Address(port_a) + " " + Address(port_b) + "\nstores=short\nfirst_records=5\n",
           MqttSection(broker.port()));
  Subscriber dashboard(broker.port(), "tavox/station/#", {}, false, Check::kSchema);
  ASSERT_TRUE(dashboard.WaitSubscribed());
  const std::string base_a = "127.0.0.1_" + std::to_string(port_a), base_b = "127.0.0.1_" + std::to_string(port_b);

  const time_t start = LocalTime(2026, 7, 3, 14, 7);
  sim::Faults slow;
  slow.delay_ms = 150;
  for (int round = 0; round < 2; ++round) {
    // The slow one answers last: the first run a, the second b.
    a->SetFaults(round == 0 ? slow : sim::Faults{});
    b->SetFaults(round == 1 ? slow : sim::Faults{});
    for (auto& i : {a, b}) i->PinClock(start + round * 10 * 60);
    const ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const std::string topic_a = ReadCollectState(dir_.File(base_a + "-srec.state")).mqtt_topic;
  const std::string topic_b = ReadCollectState(dir_.File(base_b + "-srec.state")).mqtt_topic;
  ASSERT_FALSE(topic_a.empty());
  EXPECT_NE(topic_a, topic_b);
  EXPECT_EQ(topic_a.substr(0, topic_a.find(" (")), topic_b.substr(0, topic_b.find(" (")));
  for (const auto& [topic, base] : {std::pair{topic_a, base_a}, std::pair{topic_b, base_b}}) {
    const std::string csv = dir_.Read(base + "-srec.csv");
    EXPECT_EQ(CsvTable(csv).size() - 1, 15u) << base;
    ExpectSameRecords(csv, dashboard.WaitFor("tavox/station/" + topic + "/srec", CsvTable(csv).size() - 1), base.c_str());
  }
}

// No broker there: the round goes on into the files, and the run says what it could not hand
// over; a password file others can read is refused at start.
TEST_F(CollectMqtt, WhatTheBrokerDidNotTakeIsSaid) {
  uint16_t port;
  AddInstrument(&port);
  WriteIni("tcpip=" + Address(port) + "\nfirst_records=12\n", MqttSection(FreeLoopbackPort()));
  ToolRun run = RunTool(TAVOX_COLLECT, {"--once"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("MQTT: 12 records were not published: the broker at 127.0.0.1:"), std::string::npos) << run.err;
  EXPECT_EQ(RecordMinutes(dir_.Read("127.0.0.1_" + std::to_string(port) + "-lrec.dat"), false).size(), 12u);

  dir_.Write("secret", "pw\n");
  chmod(dir_.File("secret").c_str(), 0644);
  WriteIni("tcpip=" + Address(port) + "\nmqtt_password_file=" + dir_.File("secret") + "\n",
           MqttSection(FreeLoopbackPort(), "station"));
  run = RunTool(TAVOX_COLLECT, {"--once"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("[Collect] mqtt_password_file=" + dir_.File("secret") + ": others can read it"),
            std::string::npos)
      << run.err;
}
}  // namespace
