// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/dde_server.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <cstdio>

#include "base/messages.h"
#include "base/user_questions.h"
#include "dataservice/dde_strings.h"

namespace {
// Runs the life of the data service: the constructor brings up the transport and the service name,
// handlers enter and leave the topic map under mutex_, and advises travel to the transport through
// a queue. QueueAdvise fills the queue and posts an event, which AdvisePoster receives on the
// thread that built the server and passes to DeliverAdvises. The factory must be set before the
// server is built, since the constructor asks it once. Each handle in the map or the queue carries
// a reference, freed when it is taken out.
TDDEMLFactory ddeml_factory;
std::mutex instance_mutex;
std::atomic<TDDEServer*> the_server{nullptr};

// Reserved from Qt at run time, so it does not clash with other event types registered the same
// way.
const QEvent::Type kAdviseEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the service's thread; its event hands the queued advises to the transport there.
class AdvisePoster : public QObject {
 public:
  explicit AdvisePoster(TDDEServer& server) : server_(server) {}
  bool event(QEvent* e) override {
    if (e->type() != kAdviseEvent) return QObject::event(e);
    server_.DeliverAdvises();
    return true;
  }

 private:
  TDDEServer& server_;
};

void Warn(const char* text) { Ask().MessageBox(text, "VEK Warning", MB_OK, MB_ICONWARNING); }
}  // namespace

void SetDDEMLFactory(TDDEMLFactory factory) { ddeml_factory = std::move(factory); }

std::optional<std::string> TextAnswer(unsigned format, HSZ, std::string_view text) {
  if (format != CF_TEXT) return std::nullopt;
  // Without a zero byte find gives npos and substr keeps the whole text; the five bytes "ab\0cd"
  // give "ab".
  return std::string(text.substr(0, text.find('\0')));
}

TDDEServer::TDDEServer(const char* service_name)
    : service_name_(service_name ? service_name : ""), poster_(std::make_unique<AdvisePoster>(*this)) {
  // Stays -1 when there is no factory or it returns no transport, and the warning then shows that
  // number.
  int error = -1;
  if (ddeml_factory) ddeml_ = ddeml_factory(*this);
  if (ddeml_) error = ddeml_->Initialize();
  if (error != 0) {
    char text[160];
    snprintf(text, sizeof text, "DDEML Server initialization failed (%d );\nDDE services will not be available.",
             error);
    Warn(text);
    ddeml_.reset();
    return;
  }
  // Set before the name is requested: a refused name only warns, topics can still be added, and
  // the destructor still shuts the transport down.
  instance_ = 1;
  service_ = DdeStrings().CreateExact(service_name_);
  if (!service_ || !ddeml_->RegisterService(service_))
    Warn("DDEML Service registration failed;\nDDE services will not be available.");
}

TDDEServer::~TDDEServer() {
  if (instance_) {
    if (service_) {
      ddeml_->UnregisterService(service_);
      DdeStrings().Free(service_);
      service_ = 0;
    }
    ddeml_->Uninitialize();
    ddeml_.reset();
    instance_ = 0;
  }
  // Destroying the poster also discards its pending events, so none can reach the server while the
  // queue is emptied below.
  poster_.reset();
  std::lock_guard lock(mutex_);
  // Handlers still in the map are told they are out of it.
  for (size_t i = 0; i < map_.Count(); ++i) {
    const TTopicPair& p = map_.At(i);
    // With the flag cleared, the handler's own destructor will not try to unregister again.
    p.handler->registered_ = false;
    p.handler->topic_ = 0;
    DdeStrings().Free(p.topic);
  }
  map_.Clear();
  std::lock_guard queue_lock(queue_mutex_);
  for (auto [topic, item] : advises_) {
    DdeStrings().Free(topic);
    DdeStrings().Free(item);
  }
  advises_.clear();
}

void TDDEServer::Start() {
  TDDEServer* server = Instance();
  if (server) server->RegisterTopic("System");
}

void TDDEServer::Stop() {
  TDDEServer* server = Existing();
  if (!server) return;
  // Must run while the_server is still set, because UnregisterTopic finds the server through
  // Existing.
  server->UnregisterTopic();
  {
    std::lock_guard lock(instance_mutex);
    // Cleared before the delete, so Existing no longer hands out a server that is being destroyed.
    the_server = nullptr;
  }
  delete server;
}

bool TDDEServer::Running() {
  TDDEServer* server = Existing();
  return server && server->instance();
}

TDDEServer* TDDEServer::Instance() {
  std::lock_guard lock(instance_mutex);
  if (!the_server) the_server = new TDDEServer(kServiceName);
  return the_server;
}

TDDEServer* TDDEServer::Existing() { return the_server.load(); }

bool TDDEServer::AddTopic(const char* name, TDDETopicHandler* handler) {
  if (!instance_ || !name || !*name || !handler) return false;
  HSZ hsz = DdeStrings().Create(name);
  std::lock_guard lock(mutex_);
  if (!map_.Add({hsz, handler})) {
    // Gives back the reference from Create, which the map did not take over.
    DdeStrings().Free(hsz);
    return false;
  }
  handler->topic_ = hsz;
  handler->registered_ = true;
  DebugMsg("Registering %s as topic %08X", name, hsz);
  return true;
}

void TDDEServer::RemoveTopic(TDDETopicHandler* handler) {
  std::lock_guard lock(mutex_);
  // Tested under the lock, so a second removal does nothing and the topic's reference is freed
  // once.
  if (!handler->registered_) return;
  const HSZ hsz = handler->topic_;
  map_.Remove(hsz, handler);
  DdeStrings().Free(hsz);
  handler->registered_ = false;
  handler->topic_ = 0;
}

bool TDDEServer::HasTopic(const std::string& name) const {
  // Create serves as the lookup here: a registered name in any case yields the handle already in
  // the map. The extra reference is freed below.
  const HSZ hsz = DdeStrings().Create(name.c_str());
  bool found;
  {
    std::lock_guard lock(mutex_);
    found = map_.Find(hsz) != nullptr;
  }
  DdeStrings().Free(hsz);
  return found;
}

std::vector<std::string> TDDEServer::TopicNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (size_t i = 0; i < map_.Count(); ++i) names.push_back(DdeStrings().Text(map_.At(i).topic));
  return names;
}

void TDDEServer::QueueAdvise(HSZ topic, HSZ item) {
  if (!instance_ || !topic || !item) return;
  // Without an event loop (tools, core tests) the calling thread is the service's.
  if (!QCoreApplication::instance()) {
    if (ddeml_) ddeml_->PostAdvise(topic, item);
    return;
  }
  // The queue needs its own references, since the caller may free its handles before the event
  // runs.
  DdeStrings().Keep(topic);
  DdeStrings().Keep(item);
  bool wake;
  {
    std::lock_guard lock(queue_mutex_);
    // Read before the push: of three advises queued in a row, only the first finds the queue empty
    // and posts the event.
    wake = advises_.empty();
    advises_.emplace_back(topic, item);
  }
  // One wake-up serves every advise queued before it runs.
  if (wake) QCoreApplication::postEvent(poster_.get(), new QEvent(kAdviseEvent));
}

void TDDEServer::DeliverAdvises() {
  std::deque<std::pair<HSZ, HSZ>> due;
  {
    std::lock_guard lock(queue_mutex_);
    // Swapping lets the transport run without queue_mutex_ held; an advise queued meanwhile finds
    // an empty queue and posts a new event.
    due.swap(advises_);
  }
  for (auto [topic, item] : due) {
    if (ddeml_) ddeml_->PostAdvise(topic, item);
    DdeStrings().Free(topic);
    DdeStrings().Free(item);
  }
}

// --- TDDETopicHandler: the parts that go through the program's server.

TDDETopicHandler::~TDDETopicHandler() {
  if (registered_) UnregisterTopic();
}

bool TDDETopicHandler::RegisterTopic(const char* name) {
  TDDEServer* server = TDDEServer::Instance();
  if (!server) return false;
  // A handler holds one topic at a time. The old one goes first, so if AddTopic then fails the
  // handler is left with none.
  if (registered_) server->RemoveTopic(this);
  return server->AddTopic(name, this);
}

std::string TDDETopicHandler::RegisterUniqueTopic(const std::string& name) {
  if (name.empty()) return {};
  // The map holds at most a few dozen topics: the numbers run out long before this does.
  for (int n = 1; n <= 1000; ++n) {
    // For "Prices" the names tried are "Prices", "Prices #2", "Prices #3" and so on.
    const std::string candidate = n == 1 ? name : name + " #" + std::to_string(n);
    if (RegisterTopic(candidate.c_str())) return candidate;
    // A full map or no transport: no other name would do better.
    TDDEServer* server = TDDEServer::Existing();
    if (!server || !server->HasTopic(candidate)) return {};
  }
  return {};
}

void TDDETopicHandler::UnregisterTopic() {
  // Existing rather than Instance, so that leaving never creates a server.
  TDDEServer* server = TDDEServer::Existing();
  if (server) {
    server->RemoveTopic(this);
  } else {
    registered_ = false;
    topic_ = 0;
  }
}

void TDDETopicHandler::PostAdvise(HSZ item) {
  DebugMsg("PostAdvise for item %08X", item);
  TDDEServer* server = TDDEServer::Existing();
  if (server && registered_) server->QueueAdvise(topic_, item);
}
