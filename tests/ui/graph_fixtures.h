// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "instrument/record_set.h"
#include "ui/graph_model.h"

// A store of records at the given minutes, with one float column per title (all 0).
inline RecordSet MakeStore(const std::vector<uint32_t>& minutes, const std::vector<std::string>& titles,
                           const char* name = "LRec") {
  RecordSet r(name, static_cast<unsigned>(minutes.empty() ? 1 : minutes.size()));
  r.max_data = static_cast<unsigned>(titles.empty() ? 1 : titles.size());
  InitRecordSet(r);
  r.titles = titles;
  for (unsigned c = 0; c < r.max_data; ++c) r.types[c] = 'f';
  for (unsigned i = 0; i < minutes.size(); ++i) {
    r.minutes[i] = minutes[i];
    std::snprintf(r.times[i].data(), kTimeTextSize, "%02u:%02u", minutes[i] / 60 % 24, minutes[i] % 60);
    std::snprintf(r.dates[i].data(), kDateTextSize, "03-%02u-24", 1 + minutes[i] / 1440 % 28);
  }
  r.count = static_cast<unsigned>(minutes.size());
  return r;
}

inline void SetColumn(RecordSet& r, unsigned column, const std::vector<float>& values) {
  for (unsigned i = 0; i < values.size(); ++i) r.SetFloat(column, i, values[i]);
}

// A graph of one panel 100 × 100 pixels at (3, 3), showing column 0 of the store.
// The traces let go of the last store first: laying them out reads what they show, and that
// store may be gone.
inline void ShowOne(vekGraphModel& g, const RecordSet& r, uint32_t hscale, uint32_t hoffset) {
  g.ClearTraces();
  g.SetClientSize(106, 106);
  g.InitTraces();
  g.SetValues(0, r, 0, 'f', hoffset);
  g.SetTraceCount(1);
  g.SetHorizScale(hscale);
}

// The curve as the graph hands it to the painter, each line with the point it starts from.
struct CurveRecorder {
  struct Step {
    char kind;  // 'S' start, 'L' line, 'M' mark
    GraphPoint a, b;
    CurvePen pen = CurvePen::Normal;
    int dotsize = 0;
  };
  std::vector<Step> steps;
  void Take(vekGraphModel& g, unsigned trace) {
    std::vector<CurveStep> raw;
    g.DrawCurve(trace, raw);
    steps.clear();
    GraphPoint last;
    for (const CurveStep& s : raw) {
      switch (s.kind) {
        case CurveStep::kStart: steps.push_back({'S', s.p, s.p}); break;
        case CurveStep::kLine: steps.push_back({'L', last, s.p, s.pen}); break;
        case CurveStep::kMark: steps.push_back({'M', s.p, s.p, CurvePen::Normal, s.dotsize}); continue;
      }
      last = s.p;
    }
  }
  std::vector<Step> Segments() const {
    std::vector<Step> out;
    for (const auto& s : steps)
      if (s.kind == 'L') out.push_back(s);
    return out;
  }
  std::vector<Step> Marks() const {
    std::vector<Step> out;
    for (const auto& s : steps)
      if (s.kind == 'M') out.push_back(s);
    return out;
  }
};
