// SPDX-License-Identifier: GPL-3.0-or-later
// A full-size window serves its instrument's values: other programs read them with tavox-dde
// on the test's private session bus.
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>

#include "dataservice/bus/bus_service.h"
#include "dataservice/dde_server.h"
#include "instwindow/value_items.h"
#include "private_bus.h"
#include "ui/vek_static.h"
#include "windows_fixture.h"

namespace {

std::string Dde(const QStringList& args) {
  // The service answers on this thread: wait for the tool with the events flowing.
  QProcess dde;
  dde.start(TAVOX_DDE, args);
  if (!WaitUntil([&] { return dde.state() == QProcess::NotRunning; }, 10000) || dde.exitCode() != 0)
    return "failed: " + dde.readAllStandardError().toStdString();
  return dde.readAllStandardOutput().toStdString();
}

// The data service on the test's private bus, by its address: this program's session-bus
// connection may be older.
void ServeOnPrivateBus() {
  ASSERT_FALSE(PrivateSessionBus().empty()) << "no dbus-daemon to run a private bus";
  SetDDEMLFactory(BusDDEMLAt(QString::fromStdString(PrivateSessionBus())));
  TDDEServer::Start();
  ASSERT_TRUE(TDDEServer::Running());
}

void CloseWindowsAndStopService(vekMainFrame& frame) {
  frame.Client()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TDDEServer::Stop();
  SetDDEMLFactory(nullptr);
}

TEST_F(Windows, AFullWindowsValuesAreServedUnderItsInstrumentsName) {
  ASSERT_NO_FATAL_FAILURE(ServeOnPrivateBus());
  vekInstDialog* w = OpenFullWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([w] { return !w->ValueItems()->Item(1).value.empty(); }, 10000));

  std::string topics;
  ASSERT_TRUE(WaitUntil([&] { return (topics = Dde({"topics"})).find('\n') != topics.rfind('\n'); }, 5000)) << topics;
  std::string name = topics.substr(topics.find('\n') + 1);  // the line after System
  name = name.substr(0, name.find('\n'));
  const std::string fields = Dde({"request", QString::fromStdString(name), "ERecFields"});
  EXPECT_EQ(fields.rfind("Concentrations\t  NO\t  NO2\t  NOx", 0), 0u) << fields;
  const std::string values = Dde({"request", QString::fromStdString(name), "ERec"});
  EXPECT_NE(values.find(w->ValueItems()->Item(1).value), std::string::npos) << values;

  // A closed window's topic is gone.
  frame->Client()->closeAllSubWindows();
  ASSERT_TRUE(WaitUntil(
      [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return (topics = Dde({"topics"})) == "System\n";
      },
      5000))
      << topics;
  TDDEServer::Stop();
  SetDDEMLFactory(nullptr);
}

// Two instruments of one name: the second topic is told apart, as on the MQTT broker, and the
// console says so once.
TEST_F(Windows, ASecondInstrumentOfTheSameNameGetsATopicOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(ServeOnPrivateBus());
  prefs.inst_dialog_size = vekFull;
  TcpInstruments("co", 2);
  CmTcpConnect(frame.get());
  ASSERT_TRUE(WaitUntil([&] { return Status().rfind("Found", 0) == 0; }, 30000));
  ASSERT_EQ(WindowsOpen().size(), 2u);
  std::vector<std::string> names;
  ASSERT_TRUE(WaitUntil(
      [&] {
        names = TDDEServer::Instance()->TopicNames();
        return names.size() == 3;
      },
      20000));
  EXPECT_EQ(names[2], names[1] + " #2");
  EXPECT_TRUE(console.Has("the data service serves this one as \"" + names[2] + "\"")) << console.Text();
  const std::string topics = Dde({"topics"});
  EXPECT_NE(topics.find(names[2]), std::string::npos) << topics;
  CloseWindowsAndStopService(*frame);
}

// A window refreshing its values while a client follows them: every advise carries a whole row
// of values, and a plain values refresh is what raises it.
TEST_F(Windows, EveryRefreshReachesTheAdviseLoopWhole) {
  ASSERT_NO_FATAL_FAILURE(ServeOnPrivateBus());
  vekInstDialog* w = OpenFullWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([w] { return !w->ValueItems()->Item(1).value.empty(); }, 10000));
  std::vector<std::string> names = TDDEServer::Instance()->TopicNames();
  ASSERT_EQ(names.size(), 2u);
  const std::string fields = Dde({"request", QString::fromStdString(names[1]), "ERecFields"});
  const auto columns = std::count(fields.begin(), fields.end(), '\t');

  QProcess follower;
  follower.start(TAVOX_DDE, {"advise", QString::fromStdString(names[1]), "ERec"});
  struct Stop {
    QProcess& p;
    ~Stop() {
      p.kill();
      p.waitForFinished(5000);
    }
  } stop{follower};
  ASSERT_TRUE(follower.waitForStarted(5000));
  QStringList lines;
  int refreshes = 0;
  // Refreshes one after the other; readers ask between them from this thread as well.
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!w->Busy()) {
          w->Refresh();
          refreshes++;
        }
        if (const auto rows = Dde({"request", QString::fromStdString(names[1]), "ERec"}); rows.rfind("failed", 0) != 0) {
          EXPECT_EQ(std::count(rows.begin(), rows.end(), '\t'), columns) << rows;
        }
        while (follower.canReadLine()) lines << QString::fromUtf8(follower.readLine());
        return lines.size() >= 5;
      },
      60000))
      << follower.readAllStandardError().toStdString() << " after " << refreshes << " refreshes";
  for (const QString& line : lines) {
    const QString text = line.section('\t', 1).chopped(1);
    EXPECT_EQ(text.count('\t'), columns) << line.toStdString();
    EXPECT_FALSE(text.trimmed().isEmpty()) << line.toStdString();
  }
  CloseWindowsAndStopService(*frame);
}

}  // namespace
