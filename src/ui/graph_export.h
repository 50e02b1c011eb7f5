// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>
#include <string>

#include "ui/graph_model.h"

class vekGraph;

// Saves the graph as it is shown: a PNG picture of its pixels, or an SVG drawing of the same
// lines and labels, chosen by the file name's ending (.png or .svg, any case). The file is
// replaced whole or not at all → 0, or -1 with the error reported.
int SaveGraphImage(vekGraphModel& graph, const QFont& font, const std::string& path);
int SaveGraphImage(vekGraph& graph, const std::string& path);
