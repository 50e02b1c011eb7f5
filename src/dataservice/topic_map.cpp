// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataservice/topic_map.h"

#include <algorithm>

bool TTopicMap::Add(const TTopicPair& pair) {
  // Refusing a handle that is already present is what lets Find stop at its first match.
  if (!pair.topic || !pair.handler || pairs_.size() >= kMaxTopics || Find(pair.topic)) return false;
  pairs_.push_back(pair);
  return true;
}

bool TTopicMap::Remove(HSZ topic, const TDDETopicHandler* handler) {
  // Both parts must match, so a handler cannot take out a pair that another handler holds under
  // the same handle.
  auto it = std::find_if(pairs_.begin(), pairs_.end(),
                         [&](const TTopicPair& p) { return p.topic == topic && p.handler == handler; });
  if (it == pairs_.end()) return false;
  pairs_.erase(it);
  return true;
}

TDDETopicHandler* TTopicMap::Find(HSZ topic) const {
  if (!topic) return nullptr;
  for (const TTopicPair& p : pairs_)
    if (p.topic == topic) return p.handler;
  return nullptr;
}
