// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/user_file.h"
#include "instrument/record_set.h"

class vekInst;

// Downloading datalogger records: long or short records by number or from a start time, the
// progressive download of the whole long-record memory, the filter records, and the real-time
// record. All run on the instrument's link thread as one job; they report back through
// RecordHooks and look at its cancel check before every request.

// How a download talks to its window.
struct RecordHooks {
  // Asked before every request; true ends the download there (what was loaded stays).
  std::function<bool()> cancelled;
  // The gauge: 0-100 while the download runs, -1 hides it.
  std::function<void(int percent)> gauge;
  // A copy of the store after new rows, made under the stores' lock, and how the graph takes it
  // (0 after a load step, 1 after a real-time record, 2 during the progressive download).
  std::function<void(std::shared_ptr<const RecordSet> copy, int mode)> show;
  // The real-time log went off: the graph starts empty.
  std::function<void()> clear;
};

// What one instrument window keeps for its downloads; touched only by its jobs, one at a time.
struct RecordState {
  bool has_layouts = false;  // the newer command words ("LR12", "LRec Layout")
  std::vector<std::string> lrec_sources, srec_sources;
  std::string data_filename = "tavox-inst.dat";
  std::string last_record_reply;  // 256: the last real-time reply, to tell a new record
  std::unique_ptr<UserFile> realtime_file;  // the real-time log while it is on
  bool realtime_enable = false;
  // Statistics of the last download, for the user and the benchmarks.
  unsigned exchanges = 0;
  unsigned date_queries = 0;
  ~RecordState();  // a real-time log still on is closed and reported
};

// A request of the Load Records command.
struct LoadRequest {
  int start_rec = -1;                     // oldest record number; -1 loads from start_time
  std::optional<std::string> start_time;  // "hh:mm mm-dd-yy"
  unsigned length = 0;
  bool long_recs = false, short_recs = false, both_recs = false;
  bool save = false;
  std::optional<std::string> filename;
  bool automatic = false;  // use the auxiliary reply buffer
  bool csv = false;        // also the same records as CSV beside the data file
};

// Long or short records into their store and the graph → 0, or -1 when nothing could be loaded.
int LoadRecords(vekInst& inst, RecordState& state, const LoadRequest& request, const RecordHooks& hooks);

// One store: reads its layout when it has none, then the chunked load. `realtime` appends the
// one record of a real-time call when it is new → 0 or -1.
int LRec(vekInst& inst, RecordState& state, RecordSet& recs, const LoadRequest& request, bool realtime,
         const RecordHooks& hooks);

// The whole long-record memory, every r-th record first, then halfway between those, so the
// graph fills in as it goes → 0 or -1.
int LoadAllLongRecords(vekInst& inst, RecordState& state, bool save, const std::optional<std::string>& filename,
                       bool csv, const RecordHooks& hooks);

// Filter records `count` from `start` on into a file of their own → 0 or -1.
int FRecDownload(vekInst& inst, RecordState& state, int start, int count, const std::optional<std::string>& filename,
                 const RecordHooks& hooks);

// The real-time log on or off → the previous state of the real-time acquisition.
bool RealtimeLog(vekInst& inst, RecordState& state, bool on, bool save, const std::optional<std::string>& filename,
                 const RecordHooks& hooks);

// The real-time timer's call: one long record (record 1 with layouts, else 0) → 0 or -1.
int RealtimeFetch(vekInst& inst, RecordState& state, const RecordHooks& hooks);

// Reads a store's layout when it has no first title yet ("LRec Layout" or "SRec Layout",
// else made up from what the instrument shows) → 0.
int ReadRecordLayout(vekInst& inst, RecordState& state, RecordSet& recs, bool cancelled);

// The resolutions of the progressive download's passes for a memory of `max_recs` records.
std::vector<unsigned> ProgressiveResolutions(unsigned max_recs);
