// SPDX-License-Identifier: GPL-3.0-or-later
// Record formats and layout replies from the input: which parser by the first byte.
#include "instrument/rec_layout.h"
#include "instrument/rec_format.h"
#include "rec_fuzz_support.h"

// Parses the input as an ASCII format, a binary format or a layout reply, then sets up the record
// set from the result and formats one row twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  RecordSet r("LRec", 4);
  r.max_data = in.Byte() % 48;
  std::vector<std::string> sources;
  switch (mode % 3) {
    case 0:
      r.aformat = std::string(in.Rest());
      ParseOldFormat(r);
      break;
    case 1:
      r.bformat = std::string(in.Rest());
      ParseBinFormat(r);
      break;
    default:
      ParseLRecLayoutResponse(r, in.Rest(), mode & 0x80 ? '\r' : '\n', "A1", sources);
      if (r.max_data > kMaxDataColumns || r.titles.size() > kMaxDataColumns) std::abort();
      break;
  }
  if (InitRecordSet(r) != 0) std::abort();
  // No record was parsed, so the count is set by hand to give FormatRec a row 0.
  r.count = 1;
  FormatRec(r, 0, 1, mode & 0x40, " ", "\n", mode & 0x20);
  FormatRec(r, 0, 1, false, " ", "", false);
  return 0;
}
