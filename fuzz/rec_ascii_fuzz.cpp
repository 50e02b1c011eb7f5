// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII records with a format from the input: aformat line, then a settings byte each for
// max_data, n_recs, wrap and the year, then the "Date" reply line and the reply text.
#include "instrument/rec_format.h"
#include "rec_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzHost host;
  RecordSet& r = host.lrec;
  r.aformat = in.Line();
  r.max_data = in.Byte() % 48;  // beyond 40 too
  r.max_recs = 1 + in.Byte() % 8;
  const unsigned n_recs = in.Byte() % 24;
  const uint8_t flags = in.Byte();
  host.base_year = flags & 2 ? 1990 + (flags >> 2) : 0;
  host.date_reply = in.Line();
  ParseOldFormat(r);
  for (int fetch = 0; fetch < 2; ++fetch) {
    const int n = ParseRecResponse(r, in.Rest(), n_recs, flags & 1, host.env);
    if (n > static_cast<int>(n_recs)) std::abort();
    CheckStore(r);
  }
  r.titles = {"A", "flags", "B", "C", "D"};
  SortRecs(r);
  RemoveDuplicateRecs(r);
  CheckStore(r);
  FormatRec(r, 0, r.count + 1, false, " ", "", flags & 0x80);
  return 0;
}
