// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "instrument/rec_parse.h"
#include "instrument/record_set.h"

// Fuzz input reader: takes bytes and lines off the front of the input.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : s_(reinterpret_cast<const char*>(data), size) {}
  uint8_t Byte() {
    if (s_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(s_[0]);
    s_.remove_prefix(1);
    return b;
  }
  // Up to the next line feed (dropped), or the rest.
  std::string Line() {
    const size_t n = s_.find('\n');
    std::string line(s_.substr(0, n));
    s_.remove_prefix(n == std::string_view::npos ? s_.size() : n + 1);
    return line;
  }
  std::string_view Rest() const { return s_; }

 private:
  std::string_view s_;
};

// The instrument's side of parsing, with a year answer chosen by the input.
struct FuzzHost : RecQuery {
  RecordSet srec{"SRec", 40}, lrec{"LRec", 30}, erec{"ERec", 1};  // small: more runs a second
  unsigned base_year = 0;
  std::string date_reply;
  RecParseEnv env{*this, base_year, '\n'};
  int Init() override { return InitRecordSets(srec, lrec, erec); }
  int QueryDate(std::string& value) override {
    value = date_reply;
    return 0;
  }
  void RowsAdded(RecordSet&, unsigned, unsigned) override {}
};

// The store must never claim more rows than its arrays hold.
inline void CheckStore(const RecordSet& r) {
  if (r.count > r.max_recs) std::abort();
  if (!r.HasArrays()) return;
  if (r.times.size() < r.max_recs || r.dates.size() < r.max_recs || r.minutes.size() < r.max_recs) std::abort();
  for (unsigned c = 0; c < r.Columns(); ++c)
    if (r.data[c].size() < r.max_recs) std::abort();
}
