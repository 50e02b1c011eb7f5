// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/value_operations.h"

#include <atomic>
#include <cstdio>

#include "base/messages.h"
#include "instrument/erec_layout.h"
#include "instrument/inst.h"

namespace {
// "%d recs, %d" of a memory-size reply; what is absent reads as 0.
void ScanMemSize(const char* value, int& records, int& blocks) {
  // Both are set first because sscanf leaves an argument alone when its part of the text is
  // missing: "1790 recs" gives 1790 and 0.
  records = blocks = 0;
  std::sscanf(value, "%d recs, %d", &records, &blocks);
}
}  // namespace

int ReadMemSizes(vekInst& inst) {
  // An instrument that reports no layouts is not asked at all and keeps its capacities, which
  // counts as success.
  if (!(inst.layout_capable || inst.family_flag)) return 0;
  const int sent = inst.SendCommandAndRead("LRec Mem Size", true, false, true, true);
  if (sent != 0) return sent;
  int records = 0, blocks = 0;
  ScanMemSize(inst.ResponseValue(true), records, blocks);
  DebugMsg("LRec Mem Size read return value as: %d", blocks);
  if (records == 0 || blocks == 0) return 0;
  int lrecs = 0, srecs = -1;
  // The family reports the record count of each memory. On the others both counts follow from the
  // blocks: 7 blocks give 7 * 256 - 2 = 1790 long and (15 - 7) * 512 - 2 = 4094 short records.
  if (inst.family_flag) {
    lrecs = records;
    if (inst.SendCommandAndRead("SRec Mem Size", true, false, true, true) == 0) {
      int s_records = 0, s_blocks = 0;
      ScanMemSize(inst.ResponseValue(true), s_records, s_blocks);
      DebugMsg("SRec Mem Size read return value as: %d", s_blocks);
      srecs = s_records;
    }
  } else {
    lrecs = blocks * 256 - 2;
    srecs = (15 - blocks) * 512 - 2;
  }
  {
    inst.Changed(inst.lrec);
    inst.Changed(inst.srec);
    // A store keeps its arrays: a capacity never exceeds what they were made for.
    const auto capacity = [](const RecordSet& store, int wanted) {
      const unsigned made = store.HasArrays() ? static_cast<unsigned>(store.minutes.size()) : ~0u;
      return std::min(static_cast<unsigned>(std::max(wanted, 1)), made);
    };
    inst.lrec.max_recs = capacity(inst.lrec, lrecs);
    // When the family's second exchange fails, srecs is still -1 and the short store keeps its
    // capacity; the result is 0 all the same.
    if (srecs != -1 || !inst.family_flag) inst.srec.max_recs = capacity(inst.srec, srecs);
  }
  DebugMsg("Max_srecs in Interrogate %d", static_cast<int>(inst.srec.max_recs));
  DebugMsg("Max_lrecs in Interrogate %d", static_cast<int>(inst.lrec.max_recs));
  return 0;
}

// The results of the layout and memory-size steps are not passed on; result speaks for the values
// alone.
ValueRead InterrogateValues(vekInst& inst, bool first_values_in_main_buffer) {
  ValueRead read;
  InterrogateERecLayout(inst, read.items);
  read.layout_read = true;
  ReadMemSizes(inst);
  read.result = ReadValues(inst, !first_values_in_main_buffer, read.values);
  return read;
}

bool RereadStaleLayout(vekInst& inst, bool full, ScreenItems& items) {
  bool read = false;
  if (inst.stale_layout && full) {
    DebugMsg("Stale layout!");
    read = RereadERecLayout(inst, items) == 0;
  }
  inst.stale_layout = false;
  return read;
}

int ReadValues(vekInst& inst, bool use_second_buffer, ERecValues& values) {
  std::string reply;
  // Nothing sets this flag, so the update cannot be cancelled from here; the raw reply is dropped
  // as well.
  const std::atomic<bool> no_cancel{false};
  return UpdateValues(inst, use_second_buffer, reply, no_cancel, &values);
}
