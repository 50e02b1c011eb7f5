// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/bus/bus_service.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include "base/messages.h"
#include "dataservice/bus/bus_names.h"
#include "dataservice/bus/bus_text.h"
#include "dataservice/dde_server.h"
#include "dataservice/dde_strings.h"

namespace {
// Names the separate connection made for an explicit address; Uninitialize closes it by the same
// name.
const char kConnectionName[] = "tavox-data-service";

// A handle for a client's text, freed when it goes out of scope.
class ClientString {
 public:
  explicit ClientString(const QString& text, bool exact = false)
      : hsz_(exact ? DdeStrings().CreateExact(ProgramBytes(text)) : DdeStrings().Create(ProgramBytes(text))) {}
  ~ClientString() { DdeStrings().Free(hsz_); }
  ClientString(const ClientString&) = delete;
  ClientString& operator=(const ClientString&) = delete;
  HSZ get() const { return hsz_; }
  // Gives up ownership, so the destructor no longer frees the handle. Connect uses it for the
  // topic, which has to live as long as the conversation.
  HSZ release() { return std::exchange(hsz_, 0); }

 private:
  HSZ hsz_;
};

QString HandleText(HSZ hsz) { return BusText(DdeStrings().Text(hsz)); }
}  // namespace

// Without an address the process's shared session-bus connection is used, otherwise a connection
// of its own. A failed connection shows only in Initialize.
TDDEBusService::TDDEBusService(TDDEServer& server, const QString& address)
    : server_(server),
      address_(address),
      connection_(address.isEmpty() ? QDBusConnection::sessionBus()
                                    : QDBusConnection::connectToBus(address, kConnectionName)) {}

// Harmless after an explicit Uninitialize, because each step there is guarded by a flag or can be
// repeated.
TDDEBusService::~TDDEBusService() { Uninitialize(); }

// Returns 0 on success and non-zero on failure, with -1 where the bus gives no error type. It must
// succeed before clients are served, since it creates the watcher that Watch relies on.
int TDDEBusService::Initialize() {
  if (!connection_.isConnected()) {
    const QDBusError error = connection_.lastError();
    DebugMsg("No session bus for the data service: %s", qPrintable(error.message()));
    return error.type() != QDBusError::NoError ? static_cast<int>(error.type()) : -1;
  }
  // Exported before RegisterService takes the bus name, so a client that finds the name also finds
  // the object. Only members marked scriptable can be reached.
  if (!connection_.registerObject(dde_bus::kObjectPath, this, QDBusConnection::ExportScriptableContents)) {
    DebugMsg("The data service's object %s is taken on the bus", dde_bus::kObjectPath);
    return -1;
  }
  object_registered_ = true;
  watcher_ = std::make_unique<QDBusServiceWatcher>();
  watcher_->setConnection(connection_);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this, &TDDEBusService::ClientGone);
  return 0;
}

// The handle is ignored, as the name on the bus is fixed. On failure the object is withdrawn too,
// so Initialize has to run again before another attempt.
bool TDDEBusService::RegisterService(HSZ) {
  name_registered_ = connection_.registerService(dde_bus::kBusName);
  if (!name_registered_) {
    DebugMsg("The bus name %s is taken: %s", dde_bus::kBusName, qPrintable(connection_.lastError().message()));
    // Nobody can find the service: it takes no calls either.
    connection_.unregisterObject(dde_bus::kObjectPath);
    object_registered_ = false;
  }
  return name_registered_;
}

void TDDEBusService::UnregisterService(HSZ) {
  if (name_registered_) connection_.unregisterService(dde_bus::kBusName);
  name_registered_ = false;
}

void TDDEBusService::Uninitialize() {
  conversations_.CloseAll();
  watcher_.reset();
  if (object_registered_) connection_.unregisterObject(dde_bus::kObjectPath);
  object_registered_ = false;
  if (name_registered_) connection_.unregisterService(dde_bus::kBusName);
  name_registered_ = false;
  // Only the connection opened for an explicit address is closed; the session bus connection is
  // shared with the rest of the process.
  if (!address_.isEmpty()) QDBusConnection::disconnectFromBus(kConnectionName);
}

void TDDEBusService::Watch(const std::string& client) {
  const QString name = QString::fromStdString(client);
  // One watch covers all conversations of a client, so a second Connect adds nothing.
  if (watcher_->watchedServices().contains(name)) return;
  watcher_->addWatchedService(name);
  // A client that left before the watch began is not announced again.
  if (!connection_.interface()->isServiceRegistered(name).value()) ClientGone(name);
}

// Reached from the watcher's signal and directly from Watch. A client that had already ended its
// conversations gives n = 0 and is dropped from the watch without a message.
void TDDEBusService::ClientGone(const QString& name) {
  const size_t n = conversations_.CloseClient(name.toStdString());
  if (n) DebugMsg("Data-service client %s left: %zu conversations ended", qPrintable(name), n);
  if (watcher_) watcher_->removeWatchedService(name);
}

// Finds the conversation only if it belongs to the sender of the current bus call, so one client
// cannot use another's number. On null the error reply has already been sent and the calling
// method just returns; QtDBus then ignores its return value. message() is valid only during a call
// from the bus, so this must not be used elsewhere.
TConversation* TDDEBusService::Caller(qulonglong conversation, std::string& client) {
  client = message().service().toStdString();
  TConversation* c = conversations_.Find(conversation, client);
  if (!c)
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No conversation %1 of this client").arg(conversation));
  return c;
}

qulonglong TDDEBusService::Connect(const QString& service, const QString& topic) {
  ClientString topic_hsz(topic);
  ClientString service_hsz(service, true);
  const TDDEReply reply = server_.Callback(XTYP_CONNECT, CF_TEXT, 0, topic_hsz.get(), service_hsz.get());
  // The server decides on service and topic together, so the reason is worked out afterwards: a
  // wrong service name is reported first, otherwise the topic is blamed. Both handles are freed on
  // return.
  if (!reply.value) {
    const QString why = service != QLatin1String(dde_bus::kService)
                            ? QStringLiteral("The service is \"%1\", not \"%2\"").arg(dde_bus::kService, service)
                            : QStringLiteral("No topic \"%1\": the item Topics of the topic System lists them")
                                  .arg(topic);
    sendErrorReply(dde_bus::kErrorRefused, why);
    return 0;
  }
  const std::string client = message().service().toStdString();
  // Opened before Watch: if the client has already left, Watch calls ClientGone, which then finds
  // this conversation and closes it. The other way round it would stay open with no one to end it.
  const HCONV id = conversations_.Open(client, topic_hsz.release());
  Watch(client);
  return id;
}

QString TDDEBusService::Request(qulonglong conversation, const QString& item) {
  std::string client;
  TConversation* c = Caller(conversation, client);
  if (!c) return {};
  ClientString item_hsz(item);
  // The topic comes from the conversation, fixed at Connect; the client names only the item.
  const TDDEReply reply = server_.Callback(XTYP_REQUEST, CF_TEXT, conversation, c->topic, item_hsz.get());
  if (!reply.data) {
    sendErrorReply(dde_bus::kErrorNoData,
                   QStringLiteral("No data for the item \"%1\" of the topic \"%2\"").arg(item, HandleText(c->topic)));
    return {};
  }
  return BusText(*reply.data);
}

bool TDDEBusService::StartAdvise(qulonglong conversation, const QString& item) {
  std::string client;
  TConversation* c = Caller(conversation, client);
  if (!c) return false;
  ClientString item_hsz(item);
  const TDDEReply reply = server_.Callback(XTYP_ADVSTART, CF_TEXT, conversation, c->topic, item_hsz.get());
  // An item the server refuses gives a plain false, while an unknown conversation gives an error
  // reply. The loop is recorded only after the server has agreed.
  if (!reply.value) return false;
  conversations_.AddLoop(conversation, item_hsz.get());
  return true;
}

void TDDEBusService::StopAdvise(qulonglong conversation, const QString& item) {
  std::string client;
  TConversation* c = Caller(conversation, client);
  if (!c) return;
  ClientString item_hsz(item);
  // The server hears of a stop only when a loop was really removed, so a repeated or unmatched
  // stop does not reach it.
  if (conversations_.RemoveLoop(conversation, item_hsz.get()))
    server_.Callback(XTYP_ADVSTOP, CF_TEXT, conversation, c->topic, item_hsz.get());
}

void TDDEBusService::Disconnect(qulonglong conversation) {
  std::string client;
  if (Caller(conversation, client)) conversations_.Close(conversation, client);
}

// Asks the server for the data once for each loop on this topic and item, and sends each answer as
// its own signal. A loop for which the server returns no data gets no signal.
void TDDEBusService::PostAdvise(HSZ topic, HSZ item) {
  const std::vector<HCONV> loops = conversations_.LoopsOn(topic, item);
  for (size_t k = 0; k < loops.size(); ++k) {
    // Tells the server how many loops are still to come after this one: with three loops it is 2,
    // 1 and then 0.
    const uint32_t pending = static_cast<uint32_t>(loops.size() - 1 - k);
    const TDDEReply reply = server_.Callback(XTYP_ADVREQ, CF_TEXT, loops[k], topic, item, std::nullopt, pending);
    // The conversation number goes with the data so that a client can tell which of its
    // conversations it belongs to.
    if (reply.data) Q_EMIT Advise(loops[k], HandleText(topic), HandleText(item), BusText(*reply.data));
  }
}

TDDEMLFactory SessionBusDDEML() {
  return [](TDDEServer& server) { return std::make_unique<TDDEBusService>(server); };
}

// The address is captured by copy, so the factory can be called after the caller's string is gone.
// An empty address gives the session bus, as SessionBusDDEML does.
TDDEMLFactory BusDDEMLAt(const QString& address) {
  return [address](TDDEServer& server) { return std::make_unique<TDDEBusService>(server, address); };
}
