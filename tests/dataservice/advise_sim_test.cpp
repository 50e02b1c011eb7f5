// SPDX-License-Identifier: GPL-3.0-or-later
// An advise loop end to end: an instrument of the simulator read on a link thread of its own,
// tavox-dde following its values over the bus, gdbus watching the signals.
#include <signal.h>

#include <QRegularExpression>
#include <thread>

#include "bus_fixture.h"
#include "instrument/erec_values.h"
#include "sim_harness.h"

namespace {
// Stands in for the instrument window: the NO value and the NO coefficient of the last record.
class CoefTexts : public vekItemTexts {
 public:
  std::string ItemNamesText(const RecordSet&) override { return "NO\tNO coef"; }
  std::string ItemValuesText(const RecordSet& erec) override {
    if (erec.count == 0) return " \t ";
    char text[64];
    snprintf(text, sizeof text, "%g\t%.3f", erec.FloatAt(0, erec.count - 1), erec.FloatAt(5, erec.count - 1));
    return text;
  }
};

// The extended-record formats from the instrument's own layout reply.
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

TEST_F(BusService, AnAdviseLoopFollowsNewValuesOfASimulatedInstrument) {
  SimTarget t(Via::kTcp, "nox:3");
  ASSERT_EQ(t.Identify(), 0);
  TakeERecLayout(t);
  t.inst->layout_capable = true;  // it answers "ER12"
  CoefTexts window;
  t.inst->SetItemTexts(&window);
  ASSERT_TRUE(t.inst->RegisterTopic(t.inst->inst_name.c_str()));
  const QString topic = QString::fromStdString(t.inst->inst_name);

  QProcess monitor;
  EndWithTest(monitor);
  monitor.start("gdbus", {"monitor", "--session", "--dest", dde_bus::kBusName, "--object-path", dde_bus::kObjectPath});
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.readAllStandardOutput().contains("is owned by"); }, 5000));
  QProcess follower;
  EndWithTest(follower);
  follower.start(TAVOX_DDE, {"advise", topic, "erec"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.inst->erec_advise == 1; }, 5000)) << follower.readAllStandardError().toStdString();

  // The instrument's link thread: new values, each parsed into erec as the window's values
  // command does.
  std::vector<std::string> sent;
  std::jthread link([&] {
    for (const char* coef : {"1.250", "1.500"}) {
      ASSERT_EQ(t.Send(std::string("Set No Coef ") + coef), 0);
      // The window's own values refresh.
      std::string reply;
      const std::atomic<bool> cancel{false};
      ASSERT_EQ(UpdateValues(*t.inst, false, reply, cancel, nullptr), 0);
      sent.push_back(window.ItemValuesText(t.inst->erec));
    }
  });
  QStringList lines;
  (void)QTest::qWaitFor(
      [&] {
        while (follower.canReadLine()) lines << QString::fromUtf8(follower.readLine());
        return lines.size() >= 2;
      },
      10000);
  link.join();
  ASSERT_EQ(lines.size(), 2) << follower.readAllStandardError().toStdString();
  ASSERT_EQ(sent.size(), 2u);
  const QRegularExpression line(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(?:Z|[+-]\d\d:\d\d))\t(.*)\n$)");
  for (int i = 0; i < 2; ++i) {
    QRegularExpressionMatch m = line.match(lines[i]);
    ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(m.captured(2).toStdString(), sent[static_cast<size_t>(i)]);
  }
  EXPECT_NE(sent[0], sent[1]);
  EXPECT_NE(lines[1].indexOf("\t1.500"), -1);

  // gdbus monitor saw the same advises go by.
  QByteArray watched;
  (void)QTest::qWaitFor(
      [&] {
        watched += monitor.readAllStandardOutput();
        return watched.count("org.tavox.DDE.Advise (uint64 ") >= 2;
      },
      5000);
  EXPECT_EQ(watched.count("org.tavox.DDE.Advise (uint64 "), 2) << watched.toStdString();
  EXPECT_TRUE(watched.contains("'erec', '")) << watched.toStdString();

  // Interrupted, tavox-dde stops its loop and ends well.
  kill(static_cast<pid_t>(follower.processId()), SIGINT);
  ASSERT_TRUE(QTest::qWaitFor([&] { return follower.state() == QProcess::NotRunning; }, 5000));
  EXPECT_EQ(follower.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(follower.exitCode(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return t.inst->erec_advise == 0; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Conversations() == 0; }, 5000));
  monitor.kill();
  monitor.waitForFinished(2000);
  t.inst->UnregisterTopic();
}
}  // namespace
