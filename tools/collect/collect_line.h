// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "collect_config.h"

class vekPort;

// The end of a run, as every link's thread of a round sees it: looked at between exchanges, and
// waking the pauses between tries.
class CollectStop {
 public:
  void Request();
  bool Requested() const { return stop_.load(); }
  const std::atomic<bool>& Flag() const { return stop_; }
  // Waits up to `delay` → false when a stop came first.
  bool Pause(std::chrono::steady_clock::duration delay);

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

// One instrument with its retries; the back-off doubles from 5 s → true when it went well.
// `line`: its serial line, open.
bool VisitWithRetries(const CollectTarget& target, const CollectConfig& config, CollectStop& stop,
                      vekPort* line = nullptr);

// The addresses of one dialing-directory location, in turn on its serial line: the line opened,
// a modem dialled and afterwards hung up, every address visited → how many failed. On the
// calling thread, which is the line's for this while; other lines may be read at the same time.
unsigned CollectLocation(const std::vector<const CollectTarget*>& targets, const CollectConfig& config,
                         CollectStop& stop);

// A round: every serial device, TCP/IP instrument and logger on a thread of its own (the
// locations on one device and the addresses behind one logger in turn) → how many failed.
unsigned CollectRound(const std::vector<CollectTarget>& targets, const CollectConfig& config, CollectStop& stop);
