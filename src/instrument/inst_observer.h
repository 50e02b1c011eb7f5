// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class vekInst;
struct RecordSet;

// Someone outside the core that follows an instrument's new records (the MQTT bridge): told of
// every row a parse adds to srec, lrec or erec. Called on the instrument's link thread with the
// stores locked, so it reads the new rows as they stand and must only copy them and return: it
// never waits, and it must not call back into the instrument's exchanges.
class vekInstObserver {
 public:
  virtual ~vekInstObserver() = default;
  // Rows first .. first + n - 1 of `recs` (one of inst's stores) are new.
  virtual void RowsAdded(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n) = 0;
};
