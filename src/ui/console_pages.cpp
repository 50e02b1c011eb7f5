// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/console_pages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/console_store.h"
#include "base/display_text.h"
#include "base/messages.h"
#include "ui/print_fonts.h"

namespace {
// Wraps a copy of the console's lines into rows that fit the paper and paints those rows page by
// page. Pages() and PaintPage() both take the page capacity from LinesPerPage() and the rows from
// Rows(), so the page count and the painted pages agree for the same paper size. Rows() keeps its
// last result and cuts again when the row length changes.
constexpr double kTopMargin = 40;
constexpr double kLeftMargin = 60;
QFont TextFont() { return PrintFont("Courier", 12, false); }
QFont HeadFont() { return PrintFont("Courier", 12, true); }
}  // namespace

std::vector<ConsoleLine> ConsoleLinesCopy(const ConsoleStore& store) {
  std::vector<ConsoleLine> lines;
  for (int i = 0; i < store.ShownLines(); ++i) lines.push_back({store.Line(i), store.LineColour(i)});
  return lines;
}

ConsolePages::ConsolePages(std::vector<ConsoleLine> lines) : lines_(std::move(lines)) {}

int ConsolePages::LinesPerPage(double page_height) {
  // The cast cuts off the fraction before the 5 head and foot lines come off: height 800 with 15
  // per line gives 760 / 15 = 50, less 5 = 45.
  const int lines = static_cast<int>((page_height - kTopMargin) / PrintLineHeight(TextFont())) - 2 - 3;
  DebugMsg("linesPerPage: %d", lines);
  // Pages() divides by this result, so it must not reach 0 on very low paper.
  return std::max(1, lines);
}

int ConsolePages::RowChars(double page_width) {
  const double chars = (page_width - 2 * kLeftMargin) / QFontMetricsF(TextFont()).horizontalAdvance('M');
  return std::max(20, static_cast<int>(chars));
}

std::vector<std::string> ConsolePages::WrapLine(const std::string& text, int chars) {
  std::vector<std::string> rows;
  const size_t width = static_cast<size_t>(std::max(1, chars));
  size_t start = 0;
  while (text.size() - start > width) {
    size_t cut = text.rfind(' ', start + width);
    // With width 10, "abcdefg hijklm" has its space at 7, past the middle 5, so the cut is at 8
    // and the space stays at the end of the first row. With no space in the second half the word
    // itself is cut.
    cut = cut != std::string::npos && cut > start + width / 2 ? cut + 1 : start + width;
    rows.push_back(text.substr(start, cut - start));
    start = cut;
  }
  // An empty line gives one empty row here, so blank console lines keep their height on paper.
  rows.push_back(text.substr(start));
  return rows;
}

const std::vector<ConsoleLine>& ConsolePages::Rows(double page_width) {
  const int chars = RowChars(page_width);
  // lines_ is not changed after construction, so the row length alone tells whether rows_ still
  // fits. The initial 0 never matches, as RowChars() gives at least 20.
  if (chars == row_chars_) return rows_;
  row_chars_ = chars;
  rows_.clear();
  for (const ConsoleLine& line : lines_)
    for (std::string& row : WrapLine(line.text, chars)) rows_.push_back({std::move(row), line.colour});
  return rows_;
}

int ConsolePages::Pages(const QSizeF& page) {
  const int per_page = LinesPerPage(page.height());
  const size_t rows = Rows(page.width()).size();
  // Rounds up: 46 rows at 45 per page give (46 + 44) / 45 = 2. An empty console still has one
  // page.
  return std::max(1, static_cast<int>((rows + per_page - 1) / per_page));
}

void ConsolePages::PaintPage(QPainter& painter, const QRectF& page, int page_no) {
  const double line = PrintLineHeight(TextFont());
  const int per_page = LinesPerPage(page.height());
  painter.setPen(Qt::black);
  painter.setFont(HeadFont());
  const QRectF head(page.left() + kLeftMargin, page.top() + kTopMargin, page.width() - 2 * kLeftMargin, line);
  painter.drawText(head, Qt::AlignLeft | Qt::AlignTop, "Console");
  painter.drawText(head, Qt::AlignRight | Qt::AlignTop, QString("Page %1").arg(page_no));
  painter.setFont(TextFont());
  const std::vector<ConsoleLine>& rows = Rows(page.width());
  // Pages count from 1, so page 2 at 45 rows starts at index 45.
  const size_t first = static_cast<size_t>(std::max(0, page_no - 1)) * per_page;
  double y = page.top() + kTopMargin + 2 * line;
  for (size_t i = first; i < rows.size() && i < first + per_page; ++i, y += line) {
    const TColor c = rows[i].colour;
    painter.setPen(QColor(c.r, c.g, c.b));
    painter.drawText(QRectF(page.left() + kLeftMargin, y, page.width() - kLeftMargin, line),
                     Qt::AlignLeft | Qt::AlignTop, DisplayText(rows[i].text));
  }
}
