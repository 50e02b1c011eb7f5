// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/bus/conversations.h"

#include "dataservice/dde_strings.h"

// Maps each conversation number to its client, topic and looped items, and keeps the string-handle
// counts in step with what the map holds. AddLoop takes one reference per item, and Release
// returns these with the topic's before an entry is dropped. Find gives a pointer into the map,
// good only until that entry is closed.
HCONV TConversations::Open(const std::string& client, HSZ topic) {
  const HCONV id = next_++;
  conversations_.emplace(id, TConversation{client, topic, {}});
  return id;
}

TConversation* TConversations::Find(HCONV id, const std::string& client) {
  auto it = conversations_.find(id);
  if (it == conversations_.end() || it->second.client != client) return nullptr;
  return &it->second;
}

void TConversations::Release(TConversation& c) {
  for (HSZ item : c.loops) DdeStrings().Free(item);
  DdeStrings().Free(c.topic);
}

bool TConversations::Close(HCONV id, const std::string& client) {
  TConversation* c = Find(id, client);
  if (!c) return false;
  Release(*c);
  conversations_.erase(id);
  return true;
}

size_t TConversations::CloseClient(const std::string& client) {
  size_t n = 0;
  for (auto it = conversations_.begin(); it != conversations_.end();) {
    if (it->second.client == client) {
      Release(it->second);
      // erase returns the next entry, so only the other branch steps forward.
      it = conversations_.erase(it);
      n++;
    } else {
      ++it;
    }
  }
  return n;
}

void TConversations::CloseAll() {
  for (auto& [id, c] : conversations_) Release(c);
  conversations_.clear();
}

bool TConversations::HasClient(const std::string& client) const {
  for (const auto& [id, c] : conversations_)
    if (c.client == client) return true;
  return false;
}

bool TConversations::AddLoop(HCONV id, HSZ item) {
  auto it = conversations_.find(id);
  // The duplicate test must precede Keep: the set holds an item once, so RemoveLoop or Release
  // would free only one of two references.
  if (it == conversations_.end() || !item || it->second.loops.count(item)) return false;
  DdeStrings().Keep(item);
  it->second.loops.insert(item);
  return true;
}

bool TConversations::RemoveLoop(HCONV id, HSZ item) {
  auto it = conversations_.find(id);
  if (it == conversations_.end() || !it->second.loops.erase(item)) return false;
  DdeStrings().Free(item);
  return true;
}

std::vector<HCONV> TConversations::LoopsOn(HSZ topic, HSZ item) const {
  std::vector<HCONV> ids;
  // Numbers only rise and the map is sorted by them, which gives the oldest-first order.
  for (const auto& [id, c] : conversations_)
    if (c.topic == topic && c.loops.count(item)) ids.push_back(id);
  return ids;
}
