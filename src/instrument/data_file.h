// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "instrument/record_set.h"

class vekInst;

// The record data files: a short header of comment lines, then one line per record as
// FormatRec writes it (a blank between columns). Filter-record files take the instrument's own
// header. Every line ends with a line feed.

// Where a data file named by the user lives: a bare name in the working directory, a path as
// given.
std::string DataFilePath(const std::string& name);

// The header: ";;", ";; NAME DATE", ";;", the model line, ";;". The model line is the short
// form (program code only) for the family instruments or when `short_model_line`, else it adds
// the communication board's code. `now` is the moment the date shows.
std::string DataFileHeader(const std::string& name, const vekInst& inst, bool short_model_line, time_t now);

// The local date and time as the C library's ctime writes it, without its line end:
// "Fri Jul  3 14:05:09 2026".
std::string CtimeText(time_t when);

// The store's title line (titles only, a blank between columns) with its line feed.
std::string DataFileTitleLine(const vekInst& inst, const RecordSet& recs);

// Rows first .. first + n - 1 of the store, a line each.
std::string DataFileRows(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n);

// One ASCII record reply of the progressive download as its line in the file: the reply text
// without its separators, except one that stands right before a time ("hh:" follows it).
std::string ProgressiveLine(std::string_view value, char separator);

// Writes all of `text` → false (with errno) when the file took less.
bool WriteAll(FILE* file, std::string_view text);
