// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <vector>

#include "dataservice/dde_types.h"

class TDDETopicHandler;

// A topic name's handle and the handler that serves it.
struct TTopicPair {
  HSZ topic = 0;
  TDDETopicHandler* handler = nullptr;
};

// The registered topics in registration order: at most kMaxTopics pairs, no two with the same
// handle (names that differ only in case share a handle).
class TTopicMap {
 public:
  static constexpr size_t kMaxTopics = 100;

  // → false when the map is full, the pair is incomplete or the handle is already there.
  bool Add(const TTopicPair& pair);
  // Removes the pair of `topic` served by `handler`; the later pairs move up one place.
  bool Remove(HSZ topic, const TDDETopicHandler* handler);
  // The handler of `topic` (a linear search), nullptr when there is none.
  TDDETopicHandler* Find(HSZ topic) const;
  size_t Count() const { return pairs_.size(); }
  const TTopicPair& At(size_t i) const { return pairs_[i]; }
  void Clear() { pairs_.clear(); }

 private:
  std::vector<TTopicPair> pairs_;
};
