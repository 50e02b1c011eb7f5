// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "instrument/record_set.h"
#include "ui/graph_model.h"

// The link between a record store's columns and the graph's traces, free of widgets: the
// instrument window keeps one table, fills it from the store it shows and lets it feed the
// graph; the window itself only repaints and moves its scroll bar.

inline constexpr unsigned kTraceSlots = 40;

// One displayable record column (the flags column is never one).
struct TraceSlot {
  const std::string* title = nullptr;  // into the store's titles; none ends the list
  std::span<const uint32_t> minutes;
  std::span<const uint32_t> values;
  char type = 'u';
  std::span<const TimeText> times;
  std::span<const DateText> dates;
  unsigned count = 0;
  int32_t spare = 0;
  int32_t graph_trace = -1;  // 0-15, or -1 when not shown
};

// How the graph reads a column of a type: float, signed or unsigned.
char GraphType(char column_type);

// What UpdateGraph does with the view after new records.
enum GraphUpdateMode { kAfterLoad = 0, kAfterRealtimeRecord = 1, kDuringDownload = 2 };

struct GraphUpdate {
  unsigned traces = 0;         // traces shown
  bool move_scroll = false;    // the scroll bar must go to the graph's hoffset
};

struct GraphSelection {
  std::vector<std::string> names;  // at most 16, at least 1
  std::vector<uint8_t> flags;      // 1 where the column is shown
};

class GraphTraceTable {
 public:
  std::array<TraceSlot, kTraceSlots> trace_slots;
  // The unit of a column by its title, as the window's values name it ("O3" → "ppb").
  std::map<std::string, std::string> units;

  // Fills the trace_slots from the store's columns, skipping "flags". A store with other titles
  // than before (or another store) shows its first column only; the same titles keep the
  // selection.
  void UpdateTraces(const RecordSet& recs);
  // Slots with a title.
  unsigned Count() const;
  // Points graph trace `trace` at a slot's column.
  void Show(vekGraphModel& graph, unsigned trace, const TraceSlot& slot, uint32_t start) const;

  // After records were added to the store: refills the trace_slots and the graph's traces, sets the
  // trace count (laying out and autoscaling) and, by mode, the scale and position. The window
  // then repaints when the graph is displayed, moves the scroll bar when asked and
  // resynchronises it (SyncScrollbar).
  GraphUpdate UpdateGraph(vekGraphModel& graph, const RecordSet& recs, int mode);

  // The Graph Selection dialog's columns and ticks (the first 16 trace_slots).
  GraphSelection SelectionOffer() const;
  // OK of the dialog: the ticked columns become traces 0, 1 … in column order (the first
  // column when none is ticked) → the trace count set on the graph.
  unsigned ApplySelection(std::span<uint8_t> flags, vekGraphModel& graph);

 private:
  std::string store_name_;                // the store the trace_slots were filled from
  std::vector<std::string> last_titles_;  // and its titles then
};

// Zoom out key, after the graph's ZoomOut: the view starts no later than a fifth of its width
// before the newest record.
void KeepNewestInView(vekGraphModel& graph);
