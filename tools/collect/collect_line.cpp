// SPDX-License-Identifier: GPL-3.0-or-later
#include "collect_line.h"

#include <map>
#include <memory>
#include <thread>

#include "collect_log.h"
#include "collect_round.h"
#include "links/modem.h"
#include "links/port.h"
#include "session/dialing.h"
#include "session/exchange_queue.h"
#include "session/line_jobs.h"
#include "settings/com_ports.h"
#include "settings/directory.h"
#include "settings/preferences.h"

// Runs one round of collecting over all links at once and carries the request to stop.
// CollectRound sorts the targets by serial device, logger host or single instrument, gives each
// such link a thread and joins them all. A serial thread goes through its locations one by one;
// CollectLocation opens the line, dials if there is a modem, and hands the open port to the
// visits. Every visit ends up in VisitWithRetries, which repeats a failed one after a growing
// pause. The threads share the stop object and the count of failures.
void CollectStop::Request() {
  {
    // The flag is atomic, yet it is set under the mutex: otherwise a Pause that has just tested it
    // and is about to sleep would miss the wake-up and wait out its whole delay.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

bool CollectStop::Pause(std::chrono::steady_clock::duration delay) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait returns the flag's value, so a stop requested earlier ends it at once and a spurious
  // wake-up does not.
  return !changed_.wait_for(lock, delay, [this] { return stop_.load(); });
}

bool VisitWithRetries(const CollectTarget& target, const CollectConfig& config, CollectStop& stop, vekPort* line) {
  for (unsigned attempt = 0;; ++attempt) {
    const std::string error = CollectInstrument(target, config, stop.Flag(), line);
    if (error.empty()) return true;
    // A visit broken off by a stop is logged but not passed to NoteFailure; the callers still
    // count it as failed.
    if (stop.Requested()) {
      CollectLog(LogLevel::kWarning, target.name, "%s", error.c_str());
      return false;
    }
    // The first visit is not a retry: with retries 2 there are up to three visits, with 0 just
    // one.
    if (attempt >= config.retries) {
      CollectLog(LogLevel::kError, target.name, "%s; giving up until the next round", error.c_str());
      NoteFailure(target, config, error);
      return false;
    }
    // Attempt 0 waits 5 s, attempt 1 10 s, attempt 2 20 s.
    const auto delay = std::chrono::seconds(5) * (1u << attempt);
    CollectLog(LogLevel::kWarning, target.name, "%s; trying again in %lld s", error.c_str(),
               static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(delay).count()));
    if (!stop.Pause(delay)) return false;
  }
}

namespace {
// For a link that failed before any instrument was reached: each target gets the same error, and
// the count goes straight back as the location's result.
unsigned FailAll(const std::vector<const CollectTarget*>& targets, const CollectConfig& config,
                 const std::string& why) {
  for (const CollectTarget* t : targets) {
    CollectLog(LogLevel::kError, t->name, "%s", why.c_str());
    NoteFailure(*t, config, why);
  }
  return static_cast<unsigned>(targets.size());
}

unsigned VisitAll(const std::vector<const CollectTarget*>& targets, const CollectConfig& config, CollectStop& stop,
                  vekPort& line) {
  unsigned failed = 0;
  // One failed instrument does not keep the next from being visited. Those still waiting when a
  // stop comes are neither visited nor counted.
  for (size_t i = 0; i < targets.size() && !stop.Requested(); ++i)
    if (!VisitWithRetries(*targets[i], config, stop, &line)) ++failed;
  return failed;
}
}  // namespace

unsigned CollectLocation(const std::vector<const CollectTarget*>& targets, const CollectConfig& config,
                         CollectStop& stop) {
  if (targets.empty() || stop.Requested()) return 0;
  // The targets must all have the same slot, as SerialRound groups them; the first one's entry
  // supplies the line settings and phone number for all.
  const DirectoryEntry& entry = *dialing_directory[targets[0]->slot];
  auto port = std::make_unique<vekPort>(entry.com_port, entry.baud_rate, entry.data_bits, entry.stop_bits, entry.parity,
                                        entry.hand_shake);
  port->device_path = ComDevicePath(entry.com_port);
  port->modem_flag = entry.modem_flag != 0;
  vekModem modem;
  modem.Apply(modem_commands);
  const std::string com = "the serial line COM" + std::to_string(entry.com_port);
  switch (OpenLine(*port, modem)) {
    case LineOpened::kNotConnected:
      // A line a running tavox holds is locked: skipped this round, tried again the next.
      return FailAll(targets, config,
                     "skipped: " + com + " cannot be opened: " +
                         (port->open_error.empty() ? port->device_path : port->open_error));
    case LineOpened::kModemFailed:
      return FailAll(targets, config, "skipped: the modem on " + com + " does not answer");
    case LineOpened::kConnected:
      return VisitAll(targets, config, stop, *port);
    // Only this case leaves the switch and goes on to dial; a line without a modem to dial was
    // read and returned above.
    case LineOpened::kModemReady:
      break;
  }
  // Dialled for the round and hung up after it, so the line costs only while it is read.
  vekDialing dial(modem, entry.phone_number, prefs.modem_dial_timeout);
  // Nothing here cancels this group, so it is the stop flag that can break off the dialling.
  const CancelGroup never = NewCancelGroup();
  CollectLog(LogLevel::kInfo, entry.location, "dialling %s", entry.phone_number.c_str());
  if (RunDial(dial, JobContext(never, stop.Flag())) != vekDialing::kConnected) {
    // Hung up after a failed dial too, since the attempt may have been broken off halfway.
    modem.HangUp();
    return FailAll(targets, config,
                   "the modem did not connect to " + entry.phone_number + (dial.shown_response.empty() ? "" : " (" + dial.shown_response + ")"));
  }
  CollectLog(LogLevel::kInfo, entry.location, "connected");
  // A stop only makes this return early, so the hang-up below is still reached.
  const unsigned failed = VisitAll(targets, config, stop, *port);
  if (modem.HangUp() != 0) CollectLog(LogLevel::kWarning, entry.location, "the modem did not hang up");
  else CollectLog(LogLevel::kInfo, entry.location, "hung up");
  return failed;
}

namespace {
// The locations on one serial device, in turn.
unsigned SerialRound(const std::vector<const CollectTarget*>& targets, const CollectConfig& config, CollectStop& stop) {
  unsigned failed = 0;
  // Takes neighbours with the same slot as one location: slots 1, 1, 2 make two calls, and the
  // first location is dialled once for both its addresses. Equal slots that are not adjacent would
  // be dialled separately.
  for (size_t i = 0; i < targets.size() && !stop.Requested();) {
    size_t end = i;
    while (end < targets.size() && targets[end]->slot == targets[i]->slot) ++end;
    failed += CollectLocation({targets.begin() + static_cast<long>(i), targets.begin() + static_cast<long>(end)}, config, stop);
    i = end;
  }
  return failed;
}

}  // namespace

unsigned CollectRound(const std::vector<CollectTarget>& targets, const CollectConfig& config, CollectStop& stop) {
  std::atomic<unsigned> failed{0};
  // The lists point into the caller's targets, which outlive the threads because all are joined
  // before the return.
  std::map<std::string, std::vector<const CollectTarget*>> lines, loggers;
  std::vector<std::thread> threads;
  for (const CollectTarget& t : targets) {
    if (t.kind == CollectTarget::Kind::kSerial) {
      // Keyed by device and not by slot, so two locations on one port share a thread and never
      // open it at the same time.
      lines[ComDevicePath(dialing_directory[t.slot]->com_port)].push_back(&t);
    } else if (t.kind == CollectTarget::Kind::kLogger) {
      loggers[t.host].push_back(&t);
    } else {
      // The pointer is copied into the thread, since the loop has moved on to other targets while
      // it runs.
      threads.emplace_back([&, target = &t] {
        if (!VisitWithRetries(*target, config, stop)) ++failed;
      });
    }
  }
  // These threads start only after the sorting, when no list can grow any more.
  for (const auto& [host, on_logger] : loggers)
    threads.emplace_back([&, list = &on_logger] {
      for (const CollectTarget* target : *list)
        if (!stop.Requested() && !VisitWithRetries(*target, config, stop)) ++failed;
    });
  for (const auto& [device, on_line] : lines)
    threads.emplace_back([&, list = &on_line] { failed += SerialRound(*list, config, stop); });
  // The threads refer to the lists and the counter on this stack, so none may outlive the
  // function.
  for (std::thread& t : threads) t.join();
  return failed.load();
}
