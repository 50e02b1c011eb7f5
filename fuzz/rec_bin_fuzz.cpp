// SPDX-License-Identifier: GPL-3.0-or-later
// Binary records with a format from the input: bformat line, a settings byte each for
// max_data, n_recs and the capacity, then the block.
#include "instrument/rec_format.h"
#include "rec_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzHost host;
  RecordSet& r = host.srec;
  r.bformat = in.Line();
  r.max_data = in.Byte() % 48;
  const unsigned n_recs = in.Byte() % 64;
  r.max_recs = 1 + in.Byte() % 8;
  ParseBinFormat(r);
  const std::string block(in.Rest());  // a copy of exactly the reply's size, so overreads show
  for (int fetch = 0; fetch < 2; ++fetch) {
    const unsigned before = r.count;
    const int n = ParseRecResponse(r, block, n_recs, false, host.env);
    if (n > static_cast<int>(n_recs) || (n >= 0 && r.count != before + static_cast<unsigned>(n))) std::abort();
    CheckStore(r);
  }
  r.titles = {"flags", "A", "B"};
  SortRecs(r);
  RemoveDuplicateRecs(r);
  CheckStore(r);
  FormatRec(r, 0, r.count, false, "\t", "\r\n", false);
  return 0;
}
