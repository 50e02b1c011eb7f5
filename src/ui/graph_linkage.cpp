// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graph_linkage.h"

#include "base/messages.h"
#include "ui/graph.h"
#include "ui/graph_select_dialog.h"
#include "ui/graph_traces.h"
#include "ui/scroll_bar.h"

// Keeps the graph's left edge and the scroll bar's position, two copies of one minute, in step.
// ScrollGraph carries the value from the bar to the graph; the zoom keys and UpdateGraph change
// the graph first and then carry it back through SyncScrollbar.
void SyncScrollbar(vekScrollBar& scroll, const vekGraph& graph) {
  DebugMsg("vekInstDialg::SyncScrollbar");
  DebugMsg("InstGraph->max_hoffset: %lu", static_cast<unsigned long>(graph.max_hoffset));
  DebugMsg("InstGraph->hscale:      %lu", static_cast<unsigned long>(graph.hscale));
  DebugMsg("InstGraph->hoffset:     %lu", static_cast<unsigned long>(graph.hoffset));
  scroll.SetLineMagnitude(static_cast<int32_t>(graph.hscale / 5));
  scroll.SetPageMagnitude(static_cast<int32_t>(graph.hscale));
  scroll.SetRange(static_cast<int32_t>(graph.min_hoffset), static_cast<int32_t>(graph.max_hoffset));
  scroll.SetPosition(static_cast<int32_t>(graph.hoffset));
  scroll.update();
}

void UpdateGraph(GraphTraceTable& table, vekGraph& graph, vekScrollBar& scroll, const RecordSet& recs, int mode,
                 bool graph_displayed) {
  const GraphUpdate u = table.UpdateGraph(graph, recs, mode);
  // The position follows even while the graph is hidden; the range and the step sizes wait until
  // it is displayed.
  if (u.move_scroll) scroll.SetPosition(static_cast<int32_t>(graph.hoffset));
  if (!graph_displayed) return;
  graph.update();
  SyncScrollbar(scroll, graph);
}

void ScrollGraph(vekGraph& graph, const vekScrollBar& scroll, int code) {
  if (code == SB_THUMBTRACK) return;
  graph.SetHorizPos(static_cast<uint32_t>(scroll.GetPosition()));
  // The end of a scroll still sets the offset but asks for no repaint.
  if (code != SB_ENDSCROLL) graph.update();
  DebugMsg("Scrollbar read as %ld", static_cast<long>(scroll.GetPosition()));
}

void ZoomInKey(vekGraph& graph, vekScrollBar& scroll) {
  graph.ZoomIn();
  SyncScrollbar(scroll, graph);
}

void ZoomOutKey(vekGraph& graph, vekScrollBar& scroll) {
  graph.ZoomOut();
  // Runs between the zoom and the synchronisation, so the bar shows whatever offset it leaves.
  KeepNewestInView(graph);
  SyncScrollbar(scroll, graph);
}

int GraphSelect(QWidget* parent, GraphTraceTable& table, vekGraph& graph) {
  GraphSelection offer = table.SelectionOffer();
  vekGraphSelectDialog dialog(parent, static_cast<int>(offer.flags.size()), offer.names, offer.flags);
  const int result = dialog.Execute();
  // Any result but OK leaves the table and the graph untouched.
  if (result != 1) return result;
  table.ApplySelection(offer.flags, graph);
  graph.update();
  return result;
}
