// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults a test or a user switches on per instrument.

namespace sim {

struct Faults {
  int delay_ms = 0;         // every reply waits this long before it goes out
  int split = 0;            // every reply goes out in this many pieces ...
  int split_gap_ms = 50;    // ... with this pause between them
  int checksum_errors = 0;  // the next N ASCII replies (and type 1 blocks) carry a wrong checksum
  int stale = 0;            // the next N replies carry the stale mark
  bool silent = false;      // the instrument answers nothing (a dead address)
  int drop = 0;             // the next N commands drop the connection instead of answering
  int garbage = 0;          // the next N replies are replaced by garbage bytes and a line end
};

// What applies to one reply; taking it uses up the one-shot faults.
struct ReplyFaults {
  int delay_ms = 0;
  int split = 0;
  int split_gap_ms = 0;
  bool bad_checksum = false;
  bool stale = false;
  bool silent = false;
  bool drop = false;
  bool garbage = false;
};

}  // namespace sim
