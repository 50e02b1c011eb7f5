// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clients of the data service on the test's private session bus: programs run as a user runs
// them (gdbus, tavox-dde) and in-process connections of their own.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "dataservice/bus/bus_names.h"

struct ClientRun {
  int exit = -1;
  std::string out, err;
};

// Runs a client to its end while this thread goes on serving.
inline ClientRun RunClient(const QString& program, const QStringList& args, int ms = 15000) {
  QProcess p;
  EndWithTest(p);
  p.start(program, args);
  ClientRun run;
  if (!p.waitForStarted(5000)) return run;
  if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
    p.kill();
    p.waitForFinished(2000);
    return run;
  }
  run.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  run.out = p.readAllStandardOutput().toStdString();
  run.err = p.readAllStandardError().toStdString();
  return run;
}

inline QStringList GdbusCall(const char* method, const QStringList& args) {
  QStringList all{"call", "--session", "--dest", dde_bus::kBusName, "--object-path", dde_bus::kObjectPath,
                  "--method", QString(dde_bus::kInterface) + "." + method};
  return all + args;
}

// A connection of its own to the session bus, calling without blocking the service.
class BusClient {
 public:
  explicit BusClient(const QString& name)
      : name_(name), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;
  ~BusClient() { Leave(); }

  QDBusMessage Call(const char* method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(dde_bus::kBusName, dde_bus::kObjectPath, dde_bus::kInterface,
                                                       QLatin1String(method));
    call.setArguments(args);
    QDBusPendingCall pending = bus_->asyncCall(call, 5000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6000)) return QDBusMessage();
    return pending.reply();
  }
  qulonglong Connect(const QString& topic) {
    QDBusMessage r = Call("Connect", {QString("VEK"), topic});
    return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0).toULongLong() : 0;
  }
  QString Request(qulonglong conversation, const QString& item, QString* error = nullptr) {
    QDBusMessage r = Call("Request", {conversation, item});
    if (error) *error = r.type() == QDBusMessage::ErrorMessage ? r.errorName() : QString();
    return r.arguments().value(0).toString();
  }
  QDBusConnection& bus() { return *bus_; }
  // Leaves the bus as a client that ends does.
  void Leave() {
    if (left_) return;
    left_ = true;
    // The connection closes with its last reference.
    bus_.reset();
    QDBusConnection::disconnectFromBus(name_);
  }

 private:
  QString name_;
  std::optional<QDBusConnection> bus_;
  bool left_ = false;
};
