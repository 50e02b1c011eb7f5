// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_traces.h"

#include <QByteArray>
#include <algorithm>

#include "base/messages.h"

namespace {
// Keeps a table of the record columns that can be plotted and feeds the chosen ones to the graph
// model. UpdateGraph refills the slots through UpdateTraces, passes those whose graph_trace is not
// -1 to Show, then sets the trace count and adjusts the time axis for the mode. SelectionOffer
// turns the same marks into flags, and ApplySelection writes changed flags back. Slot titles point
// into the record set, so its titles must stay in place while the slots are used.
bool IsFlags(const std::string& title) { return QByteArray::fromStdString(title).compare("flags", Qt::CaseInsensitive) == 0; }

// Limits the row by both the count and the array length: count 5 with 3 minutes gives row 2. Empty
// minutes also give 0, so callers must test for that before indexing.
unsigned LastRow(const RecordSet& recs) {
  if (recs.minutes.empty()) return 0;
  const unsigned last = recs.count > 0 ? recs.count - 1 : 0;
  return std::min<unsigned>(last, static_cast<unsigned>(recs.minutes.size() - 1));
}
}  // namespace

char GraphType(char column_type) {
  switch (column_type) {
    case 'E':
    case 'e':
    case 'f': return 'f';
    case 'c':
    case 'l':
    case 'm':
    case 'n': return 's';
    default: return 'u';
  }
}

unsigned GraphTraceTable::Count() const {
  unsigned n = 0;
  while (n < kTraceSlots && trace_slots[n].title) ++n;
  return n;
}

void GraphTraceTable::UpdateTraces(const RecordSet& recs) {
  std::vector<unsigned> columns;
  const size_t titled = std::min<size_t>(recs.Columns(), recs.titles.size());
  // Skipping the flags column makes slot and column numbers differ: titles A, flags, B put column
  // 2 in slot 1.
  for (unsigned k = 0; k < titled && columns.size() < kTraceSlots; ++k)
    if (!IsFlags(recs.titles[k])) columns.push_back(k);

  // The window shows copies of the stores, so a title is known again by its store and text.
  bool same = recs.name == store_name_ && columns.size() == last_titles_.size();
  for (size_t j = 0; same && j < columns.size(); ++j) same = recs.titles[columns[j]] == last_titles_[j];

  store_name_ = recs.name;
  last_titles_.clear();
  for (size_t j = 0; j < kTraceSlots; ++j) {
    TraceSlot& slot = trace_slots[j];
    if (j >= columns.size()) {
      // A null title ends the table for Count and UpdateGraph, so leftovers of a wider store must
      // be cleared.
      slot = TraceSlot{};
      continue;
    }
    const unsigned k = columns[j];
    last_titles_.push_back(recs.titles[k]);
    slot.title = &recs.titles[k];
    slot.minutes = recs.minutes;
    slot.values = recs.data[k];
    slot.type = GraphType(recs.types[k]);
    slot.times = recs.times;
    slot.dates = recs.dates;
    slot.count = recs.count;
    slot.spare = 0;
    // The user's choice survives a refresh only while store name, titles and their order all
    // match; otherwise just the first slot is plotted.
    if (!same) slot.graph_trace = j == 0 ? 0 : -1;
  }
}

void GraphTraceTable::Show(vekGraphModel& graph, unsigned trace, const TraceSlot& slot, uint32_t start) const {
  const std::string title = slot.title ? *slot.title : std::string();
  graph.SetValues(trace, title, slot.times, slot.dates, slot.minutes, slot.values, slot.type, slot.count, start);
  if (trace >= kMaxTraces) return;
  const auto unit = units.find(title);
  // A title without a known unit clears the one left by the trace's previous column.
  graph.traces[trace].unit = unit != units.end() ? unit->second : std::string();
}

GraphUpdate GraphTraceTable::UpdateGraph(vekGraphModel& graph, const RecordSet& recs, int mode) {
  GraphUpdate result;
  const uint32_t min_x = recs.minutes.empty() ? 0 : recs.minutes[0];
  const uint32_t max_x = recs.minutes.empty() ? 0 : recs.minutes[LastRow(recs)];
  DebugMsg("min_x: %lu  max_x: %lu", static_cast<unsigned long>(min_x), static_cast<unsigned long>(max_x));
  UpdateTraces(recs);

  // A realtime record keeps the current left edge; the other modes start at the first minute.
  const uint32_t start = mode == kAfterRealtimeRecord ? graph.hoffset : min_x;
  unsigned n = 0;
  for (unsigned j = 0; j < kTraceSlots && trace_slots[j].title && n < kMaxTraces; ++j)
    if (trace_slots[j].graph_trace != -1) Show(graph, n++, trace_slots[j], start);
  if (n == 0) {
    DebugMsg("failsafe on n_traces");
    trace_slots[0].graph_trace = 0;
    graph.SetValues(0, recs, 0, GraphType(recs.types[0]), start);
    n = 1;
  }
  DebugMsg("n_traces: %d", static_cast<int>(n));
  graph.SetTraceCount(n);
  result.traces = n;

  if (mode == kAfterLoad) {
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping.
    graph.SetHorizScale(max_x > min_x ? max_x - min_x : min_x - max_x);
  } else if (mode == kAfterRealtimeRecord) {
    if (recs.count == 1) {
      graph.SetHorizScale(10);
      graph.SetHorizPos(graph.hoffset);
      result.move_scroll = true;
    } else {
      // Once the newest record enters the last fifth of the view, it moves to four fifths.
      const int64_t h = graph.hscale;
      const int64_t r = int64_t{graph.hoffset} + h;
      // With hscale 100 and hoffset 0, a newest minute of 85 lies past 80, so the view moves to 5
      // and the record sits at 80 of 100. A record beyond the right edge leaves the view where it
      // is. Signed 64-bit values let the differences go below zero.
      if (r - h / 5 < max_x && max_x <= r) {
        graph.SetHorizPos(static_cast<uint32_t>(std::max<int64_t>(0, max_x - h + h / 5)));
        result.move_scroll = true;
      }
    }
  }
  return result;
}

GraphSelection GraphTraceTable::SelectionOffer() const {
  DebugMsg("GraphSelect()");
  GraphSelection offer;
  const unsigned n = Count();
  for (unsigned j = 0; j < n; ++j) {
    offer.names.push_back(*trace_slots[j].title);
    offer.flags.push_back(trace_slots[j].graph_trace != -1 ? 1 : 0);
    DebugMsg("graph_selections[%2d]: %d", static_cast<int>(j), offer.flags.back());
  }
  if (n == 0) {
    ErrorMsg("Internal Tavox error -- n_selections is 0");
    ErrorMsg("Please report this error to the makers of Tavox.");
    // One blank entry keeps names and flags the same length and never empty.
    offer.names.assign(1, std::string());
    offer.flags.assign(1, 0);
  } else if (n > kMaxTraces) {
    DebugMsg("GraphSelect() clipping graph selections to 16");
    offer.names.resize(kMaxTraces);
    offer.flags.resize(kMaxTraces);
  } else {
    DebugMsg("n_selections: %d", static_cast<int>(n));
  }
  return offer;
}

unsigned GraphTraceTable::ApplySelection(std::span<uint8_t> flags, vekGraphModel& graph) {
  // At least one trace must remain, so an empty choice ticks the first flag, in the caller's own
  // storage.
  if (!flags.empty() && std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f != 0; })) flags[0] = 1;
  unsigned k = 0;
  const unsigned n = Count();
  for (unsigned j = 0; j < n; ++j) {
    TraceSlot& slot = trace_slots[j];
    if (j < flags.size() && flags[j] && k < kMaxTraces) {
      // Traces are numbered in slot order without gaps, and passing the current hoffset keeps the
      // view in place.
      slot.graph_trace = static_cast<int32_t>(k);
      Show(graph, k++, slot, graph.hoffset);
    } else {
      slot.graph_trace = -1;
    }
  }
  // Comes after the Show calls because it autoscales and sizes the dots from the values they
  // assigned.
  graph.SetTraceCount(k);
  return k;
}

void KeepNewestInView(vekGraphModel& graph) {
  // With max_hoffset 1000 and hscale 500 the latest start is 900: a view at 950 moves back to 900,
  // an earlier one stays.
  const int64_t latest_start = int64_t{graph.max_hoffset} - graph.hscale / 5;
  if (latest_start < graph.hoffset) graph.SetHorizPos(static_cast<uint32_t>(std::max<int64_t>(latest_start, 0)));
}
