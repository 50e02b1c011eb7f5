// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QColor>
#include <QPalette>
#include <vector>

#include "base/colours.h"

// The colours the program sets itself (panels, graph, console, alarms, traces), for the palette in
// force. Under a light palette they are the program's fixed colours as they always were; under a
// dark one the panels and the graph take the palette's dark surfaces, and every colour with a
// meaning (an alarm's red, a trace's blue) keeps its hue but is lightened until it reads on them.

// Whether the palette's windows are dark.
bool IsDarkPalette(const QPalette& palette);

// WCAG contrast ratio of two colours (1 … 21).
double Contrast(const QColor& a, const QColor& b);

// `meaning` as it is drawn on `background`: unchanged where it already reads (contrast 4.5 or
// more), else the same hue made lighter (on dark) or darker (on light) until it does.
QColor Readable(TColor meaning, const QColor& background);

struct SchemeColours {
  bool dark = false;
  QColor panel;        // value panels and the graph control's surroundings
  QColor panel_text;   // item names and the graph's labels
  QColor graph;        // the graph's background
  QColor graph_frame;  // its frame's shaded edge
  QColor console;      // the console's background
  QColor work_area;    // behind the windows of the main window

  // A colour of meaning drawn on the panel, the graph or the console.
  QColor OnPanel(TColor c) const { return dark ? Readable(c, panel) : QColor(c.r, c.g, c.b); }
  QColor OnGraph(TColor c) const { return dark ? Readable(c, graph) : QColor(c.r, c.g, c.b); }
  QColor OnConsole(TColor c) const { return dark ? Readable(c, console) : QColor(c.r, c.g, c.b); }
};

SchemeColours ColoursFor(const QPalette& palette);

// Every text colour the program sets with the background it stands on, for checking.
struct ColourPair {
  const char* what;
  QColor text, background;
};
std::vector<ColourPair> ProgramColourPairs(const SchemeColours& colours);
