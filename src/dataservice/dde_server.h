// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataservice/dde_types.h"
#include "dataservice/ddeml.h"
#include "dataservice/topic_handler.h"
#include "dataservice/topic_map.h"

class QObject;

// The data service: the service "VEK", its topic map and the transactions' dispatch. It is
// itself the handler of the "System" topic. There is one for the program's lifetime, made on
// the window thread at start-up; the transactions are answered on that thread.
class TDDEServer : public TDDETopicHandler {
 public:
  static constexpr const char* kServiceName = "VEK";

  // Start-up: creates the program's server (with its warnings when the transport cannot start
  // or the name cannot be had) and registers "System". Termination: unregisters "System" and
  // destroys the server.
  static void Start();
  static void Stop();
  // Whether the program's server exists with a working transport.
  static bool Running();
  // The program's server, created on first use.
  static TDDEServer* Instance();
  // The program's server, or nullptr.
  static TDDEServer* Existing();

  explicit TDDEServer(const char* service_name);
  ~TDDEServer() override;

  // 0 when the transport did not start: every operation of the service then does nothing.
  uint32_t instance() const { return instance_; }
  HSZ service() const { return service_; }
  const std::string& service_name() const { return service_name_; }
  // The transport, nullptr without one.
  TDDEML* transport() const { return ddeml_.get(); }

  // One transaction from the transport. `hsz1` and `hsz2` are the topic and the item (for a
  // connect: the topic and the service); `data` the data of a poke; `data1` the number of
  // pending advise requests for XTYP_ADVREQ.
  TDDEReply Callback(unsigned type, unsigned format, HCONV conv, HSZ hsz1, HSZ hsz2,
                     const std::optional<std::string>& data = std::nullopt, uint32_t data1 = 0, uint32_t data2 = 0);

  // Handlers enter and leave the map through these (TDDETopicHandler::RegisterTopic).
  bool AddTopic(const char* name, TDDETopicHandler* handler);
  void RemoveTopic(TDDETopicHandler* handler);
  // Names of the registered topics in map order.
  std::vector<std::string> TopicNames() const;
  // A topic of that name (without regard to case) is registered.
  bool HasTopic(const std::string& name) const;
  // Queues an advise for (topic, item) to the service's thread; callable from any thread.
  // Without a Qt application there is no event loop to wait for: the advise goes out at once.
  void QueueAdvise(HSZ topic, HSZ item);
  // Runs the queued advises; the service's event loop calls it.
  void DeliverAdvises();

  // The "System" topic.
  std::optional<std::string> Advreq(unsigned format, HCONV conv, HSZ item, unsigned pending) override;
  bool AdvStart(unsigned format, HCONV conv, HSZ item) override;
  int AdvStop(unsigned format, HCONV conv, HSZ item) override;
  int Poke(unsigned format, HCONV conv, HSZ item, const std::string& data) override;
  std::optional<std::string> Request(unsigned format, HCONV conv, HSZ item) override;
  int XactComplete(unsigned format, HCONV conv, HSZ item, const std::optional<std::string>& data,
                   uint32_t transaction, uint32_t status) override;

 private:
  // The handler of `topic`; an empty handle is also a failed assertion.
  TDDETopicHandler* FindHandler(HSZ topic) const;
  std::string TopicsText() const;

  uint32_t instance_ = 0;
  HSZ service_ = 0;
  std::string service_name_;
  std::unique_ptr<TDDEML> ddeml_;
  // Guards the map; held while a transaction is answered. A message box raised meanwhile runs a
  // nested event loop on this thread, where the next transaction may come in: recursive.
  mutable std::recursive_mutex mutex_;
  TTopicMap map_;
  // Advises waiting for the service's thread, each handle pair kept until delivered.
  std::mutex queue_mutex_;
  std::deque<std::pair<HSZ, HSZ>> advises_;
  std::unique_ptr<QObject> poster_;
};

// A text answer: no data for a format other than text; otherwise the text up to its first zero
// byte.
std::optional<std::string> TextAnswer(unsigned format, HSZ item, std::string_view text);
