// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "instrument/record_set.h"
#include "instrument/screen_items.h"

class vekInst;

// Record layouts of instruments that cannot report them, composed from the built-in instrument
// table and from what the instrument's records look like. All run on the link's thread.

// The extended-record layout and its items from the table, by model and variant → 0 after the
// parse, 0 without one when the type is built in variants and this one is none of them, -1 for a
// model outside the table (warned).
int FeignERecLayoutResponse(vekInst& inst, ScreenItems& items);

// The long-record layout. With layouts: the table's binary row, no command sent. Without: one
// long record in the verbose form (titles and values) gives the titles, one in the terse form
// confirms their count → 0; any failure parses the table's fallback row → -1. `lrec_sources`
// gets the titles. `cancel` is looked at between exchanges (a cancelled run falls back too).
int FeignLRecLayoutResponse(vekInst& inst, std::vector<std::string>& lrec_sources, const std::atomic<bool>& cancel);
// The same for short records (always the verbose procedure).
int FeignSRecLayoutResponse(vekInst& inst, std::vector<std::string>& srec_sources, const std::atomic<bool>& cancel);

// aformat of the long (short) store from the titles: two text conversions, then "%lx" for the
// flags column and "%f" for every other.
void ComputeLRecParsingFormat(RecordSet& lrec, const std::vector<std::string>& lrec_sources);
void ComputeSRecParsingFormat(RecordSet& srec, const std::vector<std::string>& srec_sources);

// An older instrument's "LRec Format" / "SRec Format" reply: two words, then the two format
// numbers (0 when absent), each within 0-99 as the "Set ... Format %02d %02d" commands send them.
void ScanFormatReply(const char* reply, int& a, int& b);
