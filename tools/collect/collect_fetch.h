// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "instrument/record_set.h"

// Fetching the records an instrument made after the one its files hold last. A record is known
// by its whole row, never by its time alone: a clock set back (the end of summer time, a
// correction) gives later records the times of earlier ones.
//
// The fetch asks by time from the held record, in chunks of ten as a window's load does, as long
// as each reply begins with the record the one before ended with. When one does not (the
// instrument found another record of that time, or no longer holds ours), it searches back by
// record number from the newest until it meets the held record, and takes what lies after it.

struct FetchPlan {
  char letter = 'L';  // the store: "LR12" or "SR12"
  // The time of the record the files hold last; none when they hold none, and the fetch begins
  // with the record `first_back` (by number, 0 the newest) instead.
  std::optional<uint32_t> held_minutes;
  unsigned first_back = 0;
  // Whether a row of a reply is the record the files hold last.
  std::function<bool(const RecordSet& set, unsigned row)> is_held;
  // The row as a text that tells two records apart (its data-file line).
  std::function<std::string(const RecordSet& set, unsigned row)> row_text;
  // One request: the records of its reply in `into` (emptied first), oldest first, none when the
  // instrument holds none there → false when the exchange or the parse failed.
  std::function<bool(const std::string& command, unsigned n, RecordSet& into)> ask;
  // New records `fresh` [first, first + n), in the instrument's order → false ends the fetch
  // (a file could not take them).
  std::function<bool(const RecordSet& fresh, unsigned first, unsigned n)> take;
  std::function<bool()> cancelled;
  unsigned memory = 8192;  // the most records the instrument holds: bounds the search
};

struct FetchOutcome {
  enum class End { kDone, kBroken, kStopped } end = End::kDone;
  unsigned searched = 0;  // records read by number to find the held one
  // Said when the held record was not found: the records newer than its time were taken.
  std::string note;
};

// `fresh` has the store's layout; the new records gather in it, oldest first.
FetchOutcome FetchNewer(const FetchPlan& plan, RecordSet& fresh);

// A set with the layout of `like` and no rows.
RecordSet EmptyLike(const RecordSet& like);

// Appends row `row` of `from` to `to` (same layout).
bool CopyRecord(const RecordSet& from, unsigned row, RecordSet& to);
