// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the data service over the session bus. The goals: a request for a full long-record
// store (1790 rows) answered in under 20 ms, and an advise reaching its subscriber within
// 50 ms of the record that caused it. The service runs on a thread of its own as on the window
// thread; this thread is the client and the instrument's link thread.
// Run inside a session bus: dbus-run-session -- build/bench/bench_dataservice
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "dataservice/bus/bus_names.h"
#include "dataservice/bus/bus_service.h"
#include "dataservice/dde_server.h"
#include "dataservice/dde_strings.h"
#include "instrument/inst.h"
#include "instrument/item_texts.h"

namespace {
constexpr unsigned kRows = 1790;
const char* const kAsciiFormat = "%s %s %f %f %f %f %lx %d %f %f %f %f %d %d %f %f";

class ServiceThread : public QThread {
 public:
  void run() override {
    SetDDEMLFactory(SessionBusDDEML());
    TDDEServer::Start();
    running = TDDEServer::Running();
    ready.release();
    exec();
    TDDEServer::Stop();
  }
  QSemaphore ready;
  bool running = false;
};

class Values : public vekItemTexts {
 public:
  std::string ItemNamesText(const RecordSet&) override { return "NO\tNO2\tNOx"; }
  std::string ItemValuesText(const RecordSet& erec) override {
    return std::to_string(erec.FloatAt(0, 0)) + "\t" + std::to_string(erec.FloatAt(1, 0)) + "\t" +
           std::to_string(erec.FloatAt(2, 0));
  }
};

// The service, an instrument topic with a full long-record store, and a client connection.
struct Setup {
  Setup() {
    service.start();
    service.ready.acquire();
    inst.base_year = 2024;
    RecordSet& l = inst.lrec;
    l.aformat = kAsciiFormat;
    l.max_data = 14;
    l.titles = {"Flags", "NO", "NO2", "NOx", "Status", "Range", "PMT", "Flow", "Press", "Temp", "Avg", "Cal",
                "Int", "Bkg"};
    ParseOldFormat(l);
    std::string rows;
    for (unsigned i = 0; i < kRows; ++i)
      rows += "12:" + std::to_string(10 + i % 50) + " 03-15-24 12.5 3.25 15.75 0.5 4a1 3 1.0 2.0 3.0 4.0 5 6 7.5 8.5\n";
    inst.ParseRecResponse(l, rows.c_str(), kRows, false);
    inst.erec.aformat = "%s %s %f %f %f";
    inst.erec.max_data = 3;
    ParseOldFormat(inst.erec);
    // The service answers from the snapshot, as a download's job leaves it when it ends.
    inst.Changed(l);
    inst.PublishSnapshot();
    inst.SetItemTexts(&values);
    registered = service.running && inst.RegisterTopic("64C");
  }
  ~Setup() {
    client.reset();
    QDBusConnection::disconnectFromBus("bench-client");
    inst.UnregisterTopic();
    service.quit();
    service.wait();
  }
  QDBusMessage Call(const char* method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(dde_bus::kBusName, dde_bus::kObjectPath, dde_bus::kInterface,
                                                       QLatin1String(method));
    call.setArguments(args);
    return client->call(call);
  }
  qulonglong Connect() { return Call("Connect", {QString("VEK"), QString("64C")}).arguments().value(0).toULongLong(); }

  ServiceThread service;
  Values values;
  vekInst inst;
  bool registered = false;
  std::unique_ptr<QDBusConnection> client =
      std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client"));
};

void BM_RequestLRecOverTheBus(benchmark::State& state) {
  Setup s;
  if (!s.registered || !s.client->isConnected()) {
    state.SkipWithError("no session bus (run inside dbus-run-session)");
    return;
  }
  const qulonglong conversation = s.Connect();
  size_t bytes = 0;
  for (auto _ : state) {
    QDBusMessage reply = s.Call("Request", {conversation, QString("lrec(0, 1790)")});
    bytes = static_cast<size_t>(reply.arguments().value(0).toString().size());
    if (reply.type() != QDBusMessage::ReplyMessage || bytes == 0) state.SkipWithError("no rows");
  }
  state.counters["chars"] = static_cast<double>(bytes);
  s.Call("Disconnect", {conversation});
}
BENCHMARK(BM_RequestLRecOverTheBus)->Unit(benchmark::kMillisecond);

// The same answer without a bus: the core's share of it.
void BM_RequestLRecInTheCore(benchmark::State& state) {
  Setup s;
  if (!s.registered) {
    state.SkipWithError("no session bus (run inside dbus-run-session)");
    return;
  }
  const HSZ item = DdeStrings().Create("lrec(0, 1790)");
  for (auto _ : state) benchmark::DoNotOptimize(s.inst.Request(CF_TEXT, 1, item));
  DdeStrings().Free(item);
}
BENCHMARK(BM_RequestLRecInTheCore)->Unit(benchmark::kMillisecond);

class Subscriber : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void OnAdvise(qulonglong, const QString&, const QString&, const QString& text) {
    last = text;
    received++;
    if (loop) loop->quit();
  }

 public:
  QEventLoop* loop = nullptr;
  int received = 0;
  QString last;
};

void BM_AdviseReachesTheSubscriber(benchmark::State& state) {
  Setup s;
  if (!s.registered || !s.client->isConnected()) {
    state.SkipWithError("no session bus (run inside dbus-run-session)");
    return;
  }
  Subscriber subscriber;
  s.client->connect(dde_bus::kBusName, dde_bus::kObjectPath, dde_bus::kInterface, "Advise", &subscriber,
                    SLOT(OnAdvise(qulonglong, QString, QString, QString)));
  const qulonglong conversation = s.Connect();
  s.Call("StartAdvise", {conversation, QString("ERec")});
  int n = 0;
  for (auto _ : state) {
    QEventLoop loop;
    subscriber.loop = &loop;
    const int before = subscriber.received;
    const std::string values = "12:00 03-15-24 " + std::to_string(++n) + ".5 1.25 2.5\n";
    s.inst.ParseRecResponse(s.inst.erec, values.c_str(), 1, false, true);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    if (subscriber.received == before) loop.exec();
    subscriber.loop = nullptr;
    if (subscriber.received == before) state.SkipWithError("no advise within a second");
  }
  s.Call("StopAdvise", {conversation, QString("ERec")});
  s.Call("Disconnect", {conversation});
}
BENCHMARK(BM_AdviseReachesTheSubscriber)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Without a session bus the service cannot start and every wait would last to its limit.
  bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
  if (bus) {
    bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-probe").isConnected();
    QDBusConnection::disconnectFromBus("bench-probe");
  }
  if (!bus) {
    std::fprintf(stderr, "bench_dataservice: no session bus; run it inside dbus-run-session\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

#include "dataservice.moc"
