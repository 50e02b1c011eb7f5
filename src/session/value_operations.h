// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "instrument/erec_values.h"
#include "instrument/screen_items.h"

class vekInst;

// The full-size window's exchanges for its value items. Each runs on the instrument's link
// thread, as a job, and returns what the window shows as a plain copy.

// "LRec Mem Size" (and on the family "SRec Mem Size"): the stores' capacities from the records and
// blocks the instrument reports. Only for instruments that report their layouts. → 0, or the
// failing exchange's result; a reply without two numbers above 0 changes nothing.
int ReadMemSizes(vekInst& inst);

// What the full window learns after the titles: the items from the ERec layout (or the built-in
// table), the memory sizes, and the first values.
struct ValueRead {
  int result = 0;           // UpdateValues' result
  bool layout_read = false; // items holds a fresh layout
  ScreenItems items;
  ERecValues values;
};
ValueRead InterrogateValues(vekInst& inst, bool first_values_in_main_buffer);

// Step one of the idle refresh: a stale layout (the last reply carried the stale mark) is read
// again while the window is full size; the mark is cleared either way. → true when `items` holds
// the new layout.
bool RereadStaleLayout(vekInst& inst, bool full, ScreenItems& items);

// The current values ("ER12", or "Data" and "Flags") into `values`. → UpdateValues' result.
int ReadValues(vekInst& inst, bool use_second_buffer, ERecValues& values);
