// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "instrument/inst.h"

// Downloads records start_rec, start_rec - 1, ... by number from an instrument that reports its
// record layouts: reads the store's layout ("LRec Layout" or "SRec Layout") and sets the store
// up from it, then asks for the records in chunks of ten, each chunk overlapping the one before
// by a record, and drops the duplicates; at the end the rows are sorted by time.
// → 0, or -1 (the rows loaded until then stay in the store).
int LoadRecordsByNumber(vekInst& inst, RecordSet& recs, int start_rec, unsigned length);

// Record text for a terminal: the display bytes 2, 3, 4, 5 as "2", "3", "x", "t", other control
// bytes as \xNN; line feeds stay.
std::string TerminalText(std::string_view text);

// The store's title line and rows, a blank between columns.
void PrintRecords(const vekInst& inst, const RecordSet& recs, FILE* out);
