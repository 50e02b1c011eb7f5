// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <memory>

#include "dataservice/bus/conversations.h"
#include "dataservice/ddeml.h"

class TDDEServer;

// The data service on the D-Bus session bus: the object /org/tavox/VEK with the interface
// org.tavox.DDE under the name org.tavox.VEK. Each method call becomes a transaction of the
// server; a client that leaves the bus loses its conversations and advise loops.
class TDDEBusService : public QObject, protected QDBusContext, public TDDEML {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.tavox.DDE")

 public:
  // `address` empty: the session bus; otherwise a bus at that address (tests).
  TDDEBusService(TDDEServer& server, const QString& address = {});
  ~TDDEBusService() override;

  int Initialize() override;
  bool RegisterService(HSZ service) override;
  void UnregisterService(HSZ service) override;
  void Uninitialize() override;
  void PostAdvise(HSZ topic, HSZ item) override;

  size_t ConversationCount() const { return conversations_.Count(); }

 public Q_SLOTS:
  Q_SCRIPTABLE qulonglong Connect(const QString& service, const QString& topic);
  Q_SCRIPTABLE QString Request(qulonglong conversation, const QString& item);
  Q_SCRIPTABLE bool StartAdvise(qulonglong conversation, const QString& item);
  Q_SCRIPTABLE void StopAdvise(qulonglong conversation, const QString& item);
  Q_SCRIPTABLE void Disconnect(qulonglong conversation);

 Q_SIGNALS:
  Q_SCRIPTABLE void Advise(qulonglong conversation, const QString& topic, const QString& item, const QString& text);

 private:
  // The calling client's conversation, or an error reply to it and nullptr.
  TConversation* Caller(qulonglong conversation, std::string& client);
  void Watch(const std::string& client);
  void ClientGone(const QString& name);

  TDDEServer& server_;
  QString address_;
  QDBusConnection connection_;
  bool object_registered_ = false;
  bool name_registered_ = false;
  std::unique_ptr<QDBusServiceWatcher> watcher_;
  TConversations conversations_;
};

// The transport start-up installs for the program: the session bus.
TDDEMLFactory SessionBusDDEML();
// A transport on the bus at `address` (tests).
TDDEMLFactory BusDDEMLAt(const QString& address);
