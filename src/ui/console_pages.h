// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <vector>

#include "base/colours.h"
#include "ui/printout.h"

class ConsoleStore;

// One console line as it is printed.
struct ConsoleLine {
  std::string text;
  TColor colour;
};
// The lines the console shows now (the partial line too), copied for a printout.
std::vector<ConsoleLine> ConsoleLinesCopy(const ConsoleStore& store);

// The console's printed pages: the head "Console" and "Page n", then the lines in order, each
// in its colour, in a fixed-pitch face 12 pixels high.
class ConsolePages : public vekPrintPages {
 public:
  explicit ConsolePages(std::vector<ConsoleLine> lines);
  // Lines on one page of this height: what fits below the top margin, less 2 head lines and
  // 3 foot lines (at least 1).
  static int LinesPerPage(double page_height);
  int Pages(const QSizeF& page) override;
  void PaintPage(QPainter& painter, const QRectF& page, int page_no) override;

 private:
  std::vector<ConsoleLine> lines_;
};
