// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "dataservice/dde_types.h"

// Base of every topic of the data service: the server's "System" topic and each instrument's.
// A handler enters the server's topic map under a name and then receives the transactions of
// the conversations on that topic, on the service's thread.
//
// Threads: RegisterTopic and UnregisterTopic may be called from any thread; they wait while a
// transaction is being answered, so a handler is never destroyed under one. PostAdvise may be
// called from any thread: the advise requests it causes are answered on the service's thread.
class TDDETopicHandler {
 public:
  TDDETopicHandler() = default;
  TDDETopicHandler(const TDDETopicHandler&) = delete;
  TDDETopicHandler& operator=(const TDDETopicHandler&) = delete;
  // Unregisters the topic if it is registered. A derived handler that answers transactions
  // unregisters in its own destructor, before its parts go.
  virtual ~TDDETopicHandler();

  // Enters the handler into the server's map under `name` → false when the server has no
  // transport, the name is missing, the map is full or the name (without regard to case) is
  // taken. A handler registered under another name leaves that one first.
  virtual bool RegisterTopic(const char* name);
  virtual void UnregisterTopic();
  // As RegisterTopic, but a name another handler has already is followed by " #2", " #3"… (as
  // the MQTT bridge names its topics) → the name registered; empty when none could be.
  std::string RegisterUniqueTopic(const std::string& name);

  // The transactions of this topic; no data (or 0) when the handler has nothing to say.
  virtual std::optional<std::string> Advreq(unsigned format, HCONV conv, HSZ item, unsigned pending) = 0;
  virtual bool AdvStart(unsigned format, HCONV conv, HSZ item) = 0;
  virtual int AdvStop(unsigned format, HCONV conv, HSZ item) = 0;
  virtual int Poke(unsigned format, HCONV conv, HSZ item, const std::string& data) = 0;
  virtual std::optional<std::string> Request(unsigned format, HCONV conv, HSZ item) = 0;
  virtual int XactComplete(unsigned format, HCONV conv, HSZ item, const std::optional<std::string>& data,
                           uint32_t transaction, uint32_t status) = 0;

  // Leaves the server's map.
  virtual void Withdraw() { UnregisterTopic(); }

  // Asks for an advise request for every advise loop on (this topic, item).
  virtual void PostAdvise(HSZ item);

  bool registered() const { return registered_.load(); }
  HSZ topic() const { return topic_.load(); }

 private:
  friend class TDDEServer;
  std::atomic<bool> registered_{false};
  std::atomic<HSZ> topic_{0};
};
