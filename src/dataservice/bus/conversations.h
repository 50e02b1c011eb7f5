// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dataservice/dde_types.h"

// The transport's record of who talks to which topic: each conversation belongs to the client
// (bus name) that opened it, on one topic, with its advise loops by item. It holds a reference
// to every handle it records.
struct TConversation {
  std::string client;
  HSZ topic = 0;
  std::set<HSZ> loops;
};

class TConversations {
 public:
  ~TConversations() { CloseAll(); }

  // A new conversation of `client` on `topic` (the caller's reference to `topic` passes to it).
  HCONV Open(const std::string& client, HSZ topic);
  // The conversation `id` when it belongs to `client`.
  TConversation* Find(HCONV id, const std::string& client);
  bool Close(HCONV id, const std::string& client);
  // Ends every conversation of `client` → how many there were.
  size_t CloseClient(const std::string& client);
  void CloseAll();
  bool HasClient(const std::string& client) const;

  // → false when the loop was already there.
  bool AddLoop(HCONV id, HSZ item);
  // → false when there was no such loop.
  bool RemoveLoop(HCONV id, HSZ item);
  // Conversations with a loop on (topic, item), oldest first.
  std::vector<HCONV> LoopsOn(HSZ topic, HSZ item) const;

  size_t Count() const { return conversations_.size(); }

 private:
  void Release(TConversation& c);
  std::map<HCONV, TConversation> conversations_;
  HCONV next_ = 1;
};
