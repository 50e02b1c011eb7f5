// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "instrument/record_set.h"

// The record-layout replies of "LRec Layout" and "SRec Layout": line 1 the ASCII format, line 2
// the binary format, the rest the column titles (blank-separated; '_' stands for a blank).
// Lines end with the instrument's separator. The store gets aformat, bformat, max_data, the
// types and the titles; `sources` gets every title word (the window's lrec_sources or
// srec_sources). → 0.
int ParseLRecLayoutResponse(RecordSet& lrec, std::string_view text, char separator, const std::string& inst_name,
                            std::vector<std::string>& sources);
int ParseSRecLayoutResponse(RecordSet& srec, std::string_view text, char separator, const std::string& inst_name,
                            std::vector<std::string>& sources);
