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
// in its colour, in a fixed-pitch face 12 pixels high. A line wider than the paper goes on in
// the rows below it, so every character is printed.
class ConsolePages : public vekPrintPages {
 public:
  explicit ConsolePages(std::vector<ConsoleLine> lines);
  // Lines on one page of this height: what fits below the top margin, less 2 head lines and
  // 3 foot lines (at least 1).
  static int LinesPerPage(double page_height);
  // Characters of a printed row on a page of this width (at least 20).
  static int RowChars(double page_width);
  // A line cut into rows of at most `chars` characters, after a space where one lies in the
  // row's second half, so words stay whole where they can.
  static std::vector<std::string> WrapLine(const std::string& text, int chars);
  int Pages(const QSizeF& page) override;
  void PaintPage(QPainter& painter, const QRectF& page, int page_no) override;

 private:
  // The printed rows for a page of this width.
  const std::vector<ConsoleLine>& Rows(double page_width);
  std::vector<ConsoleLine> lines_;
  std::vector<ConsoleLine> rows_;
  int row_chars_ = 0;  // what rows_ were cut for
};
