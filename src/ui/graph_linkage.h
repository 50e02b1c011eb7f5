// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

class QWidget;
class vekGraph;
class vekScrollBar;
class GraphTraceTable;
struct RecordSet;

// The instrument window's side of the graph: its keys, its scroll bar and the Graph Selection.

// UpdateGraph of the window after new records (mode of GraphUpdateMode): feeds the graph from
// the store through the table, moves the scroll bar as the mode asks and, when the graph is
// displayed, repaints it and resynchronises the scroll bar. The store must stay as it is
// until the next call: the graph and the table read its arrays in place.
void UpdateGraph(GraphTraceTable& table, vekGraph& graph, vekScrollBar& scroll, const RecordSet& recs, int mode,
                 bool graph_displayed);
// Scroll bar from the graph: line step a fifth of the span, page step the span, range the
// first to the last record minute, position the left edge (command 2600 ends here too).
void SyncScrollbar(vekScrollBar& scroll, const vekGraph& graph);
// The window's scroll event (codes of ScrollCode): the graph follows the bar; thumb tracking
// waits for the thumb's release.
void ScrollGraph(vekGraph& graph, const vekScrollBar& scroll, int code);
// Keys 145 and 146.
void ZoomInKey(vekGraph& graph, vekScrollBar& scroll);
void ZoomOutKey(vekGraph& graph, vekScrollBar& scroll);
// Key 140: offers the first 16 columns; OK shows the ticked ones and repaints → the dialog's
// result (1 OK, 2 Cancel).
int GraphSelect(QWidget* parent, GraphTraceTable& table, vekGraph& graph);
