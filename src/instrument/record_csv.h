// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "instrument/record_set.h"

class vekInst;

// The records of a store as CSV for spreadsheets: a header row of the column titles, then one
// row per record with its moment as an ISO date-time ("2026-07-03T14:05"), the status flags
// and the values. Fields holding a comma, a quote or a line end are quoted; a title that a
// spreadsheet would take for a formula is written as text.
std::string RecordsCsv(const vekInst& inst, const RecordSet& recs);
// Its two parts, for a file that grows: the header row, and rows first .. first + n - 1.
std::string CsvHeaderRow(const RecordSet& recs);
std::string CsvRows(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n);

// The CSV file beside a data file: its name with the extension ".csv" in place of its own.
std::string CsvFileName(const std::string& data_file_name);

// The minute count as an ISO date-time.
std::string IsoDateTime(uint32_t minutes);

// Writes the CSV of a store anew → 0, or -1 reported.
int WriteRecordsCsv(const vekInst& inst, const RecordSet& recs, const std::string& name);
