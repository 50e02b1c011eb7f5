// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "instrument/rec_parse.h"
#include "instrument/record_set.h"
#include "test_support.h"

// Stands in for the instrument during record parsing: answers "Date" from a script and
// records what the parser asked of it.
class RecTestHost : public RecQuery {
 public:
  RecordSet srec{"SRec", 4094}, lrec{"LRec", 1790}, erec{"ERec", 1};
  unsigned base_year = 0;
  RecParseEnv env{*this, base_year, '\n'};

  std::string date_reply = "12-16-26";
  int date_result = 0;
  int date_queries = 0;
  int init_calls = 0;
  std::vector<RecordSet*> added;

  int Init() override {
    ++init_calls;
    return InitRecordSets(srec, lrec, erec);
  }
  int QueryDate(std::string& value) override {
    ++date_queries;
    value = date_reply;
    return date_result;
  }
  void RowsAdded(RecordSet& recs, unsigned, unsigned) override { added.push_back(&recs); }
};

// Message boxes shown with the given caption ("Error", "Warning", "Debug").
inline std::vector<std::string> Shown(const ScriptedQuestions& q, const std::string& caption) {
  std::vector<std::string> out;
  for (const auto& b : q.boxes)
    if (b.caption == caption) out.push_back(b.text);
  return out;
}
