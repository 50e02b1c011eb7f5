// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>

#include "ui/graph_model.h"

class QPainter;
struct SchemeColours;

struct GraphPaintOptions {
  // Draw every segment as it comes instead of joining the vertical runs of a pixel column
  // into one line; the picture is the same, only slower (kept to prove that).
  bool every_segment = false;
  // The screen's colours under the palette in force; none: the fixed colours of paper and files.
  const SchemeColours* colours = nullptr;
};

// Draws the whole graph, panels, labels, axes and curves, with its top-left corner at the
// painter's origin and the model's size. Lines are 1 pixel wide and not antialiased.
void PaintGraph(QPainter& painter, vekGraphModel& graph, const QFont& font, const GraphPaintOptions& options = {});
