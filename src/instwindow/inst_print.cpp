// SPDX-License-Identifier: GPL-3.0-or-later
#include "instwindow/inst_print.h"

#include <QLayout>

#include "instrument/screen_items.h"
#include "instwindow/inst_dialog.h"
#include "ui/graph.h"
#include "ui/printout.h"
#include "ui/record_pages.h"

namespace {
std::shared_ptr<const RecordSet> Copy(const RecordSet* recs) {
  return recs ? std::make_shared<const RecordSet>(*recs) : nullptr;
}
}  // namespace

std::unique_ptr<vekPrintPages> InstRecordPages(const vekInstDialog& window) {
  RecordPrintData data;
  data.inst_name = window.InstName();
  data.layout_capable = window.LayoutCapable();
  data.lrec = Copy(window.RecordsCopy(true));
  data.srec = Copy(window.RecordsCopy(false));
  return std::make_unique<RecordPages>(std::move(data));
}

std::string GraphPrintTitle(const std::string& long_title) {
  return PlainSubscripts("Quillon " + long_title).substr(0, 999);
}

std::unique_ptr<vekPrintout> InstGraphPrintout(vekInstDialog& window) {
  vekGraph* graph = window.Graph();
  if (!graph) return nullptr;
  return std::make_unique<TWindowPrintout>(
      GraphPrintTitle(window.LongTitle()), graph,
      [&window] {
        // The window does not redraw on screen while it is in its print state.
        window.setUpdatesEnabled(false);
        const int changes = window.PreparePrintState();
        // The graph takes its enlarged size now, not when the window next lays itself out.
        if (window.layout()) window.layout()->activate();
        return changes;
      },
      [&window](int changes) {
        window.UndoPrintState(changes);
        if (window.layout()) window.layout()->activate();
        window.setUpdatesEnabled(true);
      });
}
