// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <string>

#include "ui/graph_model.h"

class vekGraph;

// Saves the graph as it is shown: a PNG picture of its pixels, or an SVG drawing of the same
// lines and labels, chosen by the file name's ending (.png or .svg, any case). The file is
// replaced whole or not at all → 0, or -1 with the error reported.
// A heading, when given (the window's title), goes above the graph with the time range shown.
int SaveGraphImage(vekGraphModel& graph, const QFont& font, const std::string& path, const std::string& heading = {});
int SaveGraphImage(vekGraph& graph, const std::string& path, const std::string& heading = {});

// A name chosen in a save dialog with the ending of the filter in use ("SVG drawing (*.svg)")
// when it has no ending of the graph's kinds yet: "fsel" → "fsel.svg".
std::string WithChosenEnding(const std::string& path, const std::string& filter);

// The range of times the graph shows, "2026-12-17 12:00 to 2026-12-17 12:10"; "no records"
// before any.
std::string ShownTimeRange(const vekGraphModel& graph);
