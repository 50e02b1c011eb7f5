// A full-size window serves its instrument's values: other programs read them with tavox-dde
// on the test's private session bus.
#include <QCoreApplication>
#include <QProcess>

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

TEST_F(Windows, AFullWindowsValuesAreServedUnderItsInstrumentsName) {
  ASSERT_FALSE(PrivateSessionBus().empty()) << "no dbus-daemon to run a private bus";
  // The private bus by its address: this program's session-bus connection may be older.
  SetDDEMLFactory(BusDDEMLAt(QString::fromStdString(PrivateSessionBus())));
  TDDEServer::Start();
  ASSERT_TRUE(TDDEServer::Running());
  prefs.inst_dialog_size = vekFull;
  Line("nox:5");
  Poll({5, -1});
  ASSERT_EQ(WindowsOpen().size(), 1u);
  vekInstDialog* w = WindowsOpen()[0];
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

}  // namespace
